/*
 * Reads pair kerning straight from the bytes of a font's GPOS table. The constructor walks the
 * lookup list once and keeps the offsets of the pair subtables; Pair then asks those subtables in
 * table order, and the first that knows the pair decides. Offsets count from the start of the
 * table, and each read goes through U16, which refuses to pass the end. Damaged data therefore
 * ends in a skipped subtable or a zero adjustment.
 */
#include "engine/ui/FontKerning.h"

#include <bit>

namespace engine {

namespace {
constexpr uint16_t pairLookup = 2, extensionLookup = 9;
constexpr uint16_t xAdvanceBit = 0x0004;

// Bytes of a value record of the given format: one 16-bit field per set bit of the low byte.
size_t ValueSize(uint16_t format) { return 2u * static_cast<size_t>(std::popcount(static_cast<unsigned>(format & 0xFF))); }
// Where XAdvance sits inside a value record (after XPlacement and YPlacement when present).
size_t XAdvanceAt(uint16_t format) { return 2u * static_cast<size_t>(std::popcount(static_cast<unsigned>(format & 0x3))); }
}  // namespace

bool FontKerning::U16(size_t at, uint16_t& v) const {
    // Subtracting after the first test keeps a huge offset from wrapping round, as at + 2 could.
    // With 10 bytes, offset 8 is readable and 9 is not.
    if (at > data.size() || data.size() - at < 2) return false;
    // Font tables are big-endian.
    v = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
    return true;
}

FontKerning::FontKerning(std::vector<uint8_t> gpos) : data(std::move(gpos)) {
    uint16_t major = 0, listAt = 0, count = 0;
    // An empty table fails the first read and leaves no subtables, so Pair gives 0 for every pair.
    if (!U16(0, major) || major != 1 || !U16(8, listAt) || !U16(listAt, count)) return;
    // Lookups and subtables may share offsets, so the walk is capped by entries seen, not by counts.
    size_t seen = 0;
    for (uint16_t l = 0; l < count && seen < maxSubtables * 4; ++l) {
        uint16_t lookupOff = 0, type = 0, subCount = 0;
        // The offsets follow the 2-byte count. Once one lies past the end, the later ones do too,
        // hence break; an unreadable lookup is merely skipped.
        if (!U16(size_t{listAt} + 2 + 2 * size_t{l}, lookupOff)) break;
        const size_t lookup = size_t{listAt} + lookupOff;
        if (!U16(lookup, type) || !U16(lookup + 4, subCount)) continue;
        if (type != pairLookup && type != extensionLookup) continue;
        for (uint16_t s = 0; s < subCount && seen < maxSubtables * 4 && subtables.size() < maxSubtables; ++s, ++seen) {
            uint16_t subOff = 0;
            if (!U16(lookup + 6 + 2 * size_t{s}, subOff)) break;
            size_t sub = lookup + subOff;
            if (type == extensionLookup) {
                uint16_t format = 0, inner = 0, hi = 0, lo = 0;
                // An extension subtable only points to the real one, with a 32-bit offset counted
                // from itself: hi 1 and lo 16 lead 65552 bytes further on.
                if (!U16(sub, format) || format != 1 || !U16(sub + 2, inner) || inner != pairLookup ||
                    !U16(sub + 4, hi) || !U16(sub + 6, lo))
                    continue;
                sub += (size_t{hi} << 16) | lo;
            }
            uint16_t format = 0;
            // Only these two formats are kept, so Pair can treat whatever is not 1 as 2.
            if (U16(sub, format) && (format == 1 || format == 2)) subtables.push_back(sub);
        }
    }
}

// Binary search over sorted glyphs (format 1) or sorted glyph ranges (format 2); -1 means not
// covered. An empty table starts with hi at -1 and skips the loop.
int FontKerning::CoverageIndex(size_t table, uint16_t glyph) const {
    uint16_t format = 0, count = 0;
    if (!U16(table, format) || !U16(table + 2, count)) return -1;
    if (format == 1) {
        int lo = 0, hi = static_cast<int>(count) - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            uint16_t g = 0;
            if (!U16(table + 4 + 2 * static_cast<size_t>(mid), g)) return -1;
            if (g == glyph) return mid;
            if (g < glyph) lo = mid + 1;
            else hi = mid - 1;
        }
    } else if (format == 2) {
        int lo = 0, hi = static_cast<int>(count) - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            const size_t rec = table + 4 + 6 * static_cast<size_t>(mid);
            uint16_t start = 0, end = 0, index = 0;
            if (!U16(rec, start) || !U16(rec + 2, end) || !U16(rec + 4, index)) return -1;
            // A range stores the index of its first glyph: for glyphs 40 to 50 starting at index
            // 7, glyph 43 gives 10.
            if (glyph < start) hi = mid - 1;
            else if (glyph > end) lo = mid + 1;
            else return static_cast<int>(index) + (glyph - start);
        }
    }
    return -1;
}

// Class 0 is the answer for a glyph that is not listed and also for a table that cannot be read.
int FontKerning::ClassOf(size_t table, uint16_t glyph) const {
    uint16_t format = 0;
    if (!U16(table, format)) return 0;
    if (format == 1) {
        uint16_t start = 0, count = 0, cls = 0;
        if (!U16(table + 2, start) || !U16(table + 4, count)) return 0;
        if (glyph < start || glyph - start >= count) return 0;
        return U16(table + 6 + 2 * size_t{static_cast<uint16_t>(glyph - start)}, cls) ? cls : 0;
    }
    if (format == 2) {
        uint16_t count = 0;
        if (!U16(table + 2, count)) return 0;
        int lo = 0, hi = static_cast<int>(count) - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            const size_t rec = table + 4 + 6 * static_cast<size_t>(mid);
            uint16_t start = 0, end = 0, cls = 0;
            if (!U16(rec, start) || !U16(rec + 2, end) || !U16(rec + 4, cls)) return 0;
            if (glyph < start) hi = mid - 1;
            else if (glyph > end) lo = mid + 1;
            else return cls;
        }
    }
    return 0;
}

// Looks for the second glyph in the pair set that belongs to the first glyph's coverage index.
// False means this subtable does not list the pair, which sends Pair on to the next one.
bool FontKerning::PairFormat1(size_t sub, int coverage, uint16_t second, int& value) const {
    uint16_t vf1 = 0, vf2 = 0, setCount = 0, setOff = 0, pairCount = 0;
    if (!U16(sub + 4, vf1) || !U16(sub + 6, vf2) || !U16(sub + 8, setCount)) return false;
    if (coverage >= setCount || !U16(sub + 10 + 2 * static_cast<size_t>(coverage), setOff)) return false;
    const size_t set = sub + setOff;
    if (!U16(set, pairCount)) return false;
    // A record is the second glyph's id plus both value records; with only XAdvance in the first
    // and nothing in the second, that is 4 bytes.
    const size_t record = 2 + ValueSize(vf1) + ValueSize(vf2);
    int lo = 0, hi = static_cast<int>(pairCount) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const size_t rec = set + 2 + record * static_cast<size_t>(mid);
        uint16_t g = 0;
        if (!U16(rec, g)) return false;
        if (g < second) lo = mid + 1;
        else if (g > second) hi = mid - 1;
        else {
            uint16_t adv = 0;
            // A listed pair without an advance still counts as found, with 0, and ends the search.
            if (!(vf1 & xAdvanceBit) || !U16(rec + 2 + XAdvanceAt(vf1), adv)) value = 0;
            else value = static_cast<int16_t>(adv);
            return true;
        }
    }
    return false;
}

// Takes the value from a matrix of first class by second class. Class 0 has its own row and
// column, so unlisted glyphs find a cell too, and a zero there still ends the search.
bool FontKerning::PairFormat2(size_t sub, uint16_t first, uint16_t second, int& value) const {
    uint16_t vf1 = 0, vf2 = 0, def1 = 0, def2 = 0, count1 = 0, count2 = 0;
    if (!U16(sub + 4, vf1) || !U16(sub + 6, vf2) || !U16(sub + 8, def1) || !U16(sub + 10, def2) ||
        !U16(sub + 12, count1) || !U16(sub + 14, count2))
        return false;
    const int c1 = ClassOf(sub + def1, first), c2 = ClassOf(sub + def2, second);
    if (c1 >= count1 || c2 >= count2) return false;
    const size_t record = ValueSize(vf1) + ValueSize(vf2);
    // Rows follow the 16-byte header, each count2 records long. With classes 2 and 3, count2 5 and
    // 2-byte records, the cell is at 16 + 2 * 13 = 42.
    const size_t rec = sub + 16 + record * (static_cast<size_t>(c1) * count2 + static_cast<size_t>(c2));
    uint16_t adv = 0;
    value = (vf1 & xAdvanceBit) && U16(rec + XAdvanceAt(vf1), adv) ? static_cast<int16_t>(adv) : 0;
    return true;
}

int FontKerning::Pair(uint16_t first, uint16_t second) const {
    for (size_t sub : subtables) {
        uint16_t format = 0, coverageOff = 0;
        if (!U16(sub, format) || !U16(sub + 2, coverageOff)) continue;
        const int coverage = CoverageIndex(sub + coverageOff, first);
        // Needed for format 2 as well, although it ignores the index: ClassOf would put an
        // uncovered first glyph in class 0 and this subtable would wrongly answer for it.
        if (coverage < 0) continue;
        int value = 0;
        if (format == 1 ? PairFormat1(sub, coverage, second, value) : PairFormat2(sub, first, second, value)) return value;
    }
    return 0;
}

}  // namespace engine

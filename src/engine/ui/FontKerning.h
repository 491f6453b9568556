// Pair kerning read from a font's GPOS table (the pair-adjustment lookups), for fonts that keep
// their kerning there rather than in the old kern table. Every read is bounds-checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class FontKerning {
public:
    static constexpr size_t maxSubtables = 1024;  // pair subtables looked at, however many the table names

    explicit FontKerning(std::vector<uint8_t> gpos);

    // True when the table holds any pair-adjustment subtable.
    bool HasPairs() const { return !subtables.empty(); }
    // The first glyph's advance adjustment in font units: the first subtable that covers the pair.
    int Pair(uint16_t first, uint16_t second) const;

private:
    bool U16(size_t at, uint16_t& v) const;
    int CoverageIndex(size_t table, uint16_t glyph) const;
    int ClassOf(size_t table, uint16_t glyph) const;
    bool PairFormat1(size_t sub, int coverage, uint16_t second, int& value) const;
    bool PairFormat2(size_t sub, uint16_t first, uint16_t second, int& value) const;

    std::vector<uint8_t> data;
    std::vector<size_t> subtables;  // offsets of the pair-adjustment subtables, in lookup order
};

}  // namespace engine

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ui/FontFace.h"
#include "engine/ui/FontKerning.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
const std::string realFont = std::string(BEATROLL_TEST_DIR) + "/fuzz/font/comfortaa-bold.ttf";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// The font with one table's bytes set to zero (its directory entry left as it was).
std::vector<uint8_t> ZeroTable(std::vector<uint8_t> d, const char* tag) {
    const size_t count = size_t{d[4]} << 8 | d[5];
    for (size_t i = 0; i < count; ++i) {
        const size_t rec = 12 + 16 * i;
        if (std::memcmp(&d[rec], tag, 4) != 0) continue;
        const size_t off = Be32(d, rec + 8), len = Be32(d, rec + 12);
        std::fill(d.begin() + static_cast<long>(off), d.begin() + static_cast<long>(std::min(off + len, d.size())), 0);
        return d;
    }
    ADD_FAILURE() << "no table " << tag;
    return d;
}

// The font with another em size in its head table: the same outlines and line metrics then
// make a line a small or a huge share of the em.
std::vector<uint8_t> UnitsPerEm(std::vector<uint8_t> d, uint16_t units) {
    const size_t count = size_t{d[4]} << 8 | d[5];
    for (size_t i = 0; i < count; ++i) {
        const size_t rec = 12 + 16 * i;
        if (std::memcmp(&d[rec], "head", 4) != 0) continue;
        const size_t off = Be32(d, rec + 8);
        d[off + 18] = static_cast<uint8_t>(units >> 8);
        d[off + 19] = static_cast<uint8_t>(units);
    }
    return d;
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    return d;
}

class FontFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("fonts-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        font = ReadAll(realFont);
        ASSERT_GT(font.size(), 1000u) << realFont;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& d) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
        return p;
    }
    fs::path dir;
    std::vector<uint8_t> font;
};
}  // namespace

TEST_F(FontFaceTest, AnIntactFontDrawsDistanceFields) {
    std::string why;
    auto face = FontFace::FromBytes(font, &why);
    ASSERT_TRUE(face) << why;
    const float scale = face->ScaleForHeight(40.0f);
    FontFace::Sdf a;
    ASSERT_TRUE(face->RenderSdf('A', scale, 6, a));
    EXPECT_GT(a.advance, 10.0f);
    ASSERT_GT(a.w, 12);
    ASSERT_EQ(a.data.size(), static_cast<size_t>(a.w * a.h));
    // Outside at the corner, inside somewhere, the padding around the outline.
    EXPECT_LT(a.data.front(), 64);
    EXPECT_GT(*std::max_element(a.data.begin(), a.data.end()), 150);
    FontFace::Sdf space;
    ASSERT_TRUE(face->RenderSdf(' ', scale, 6, space));
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_EQ(space.w, 0);
    EXPECT_FALSE(face->RenderSdf(0x4E00, scale, 6, space)) << "the font has no CJK glyph";
    // The font keeps its kerning in GPOS only: "To" tucks the o under the T.
    EXPECT_LT(face->Kerning('T', 'o'), 0.0f);
    EXPECT_EQ(face->Kerning('T', 0x4E00), 0.0f);
}

// Damaged fonts, whole or in one table, are refused with a reason instead of crashing or hanging.
// Two kinds of damage FreeType repairs from other tables: a lost cmap is rebuilt from the glyph
// names, lost hhea metrics come from OS/2; those fonts open and draw.
TEST_F(FontFaceTest, DamagedFontsFailCleanly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    auto tagged = Random(4096, 5);
    std::copy_n(font.begin(), 4, tagged.begin());
    const Case cases[] = {
        {"empty", {}, false},
        {"random bytes", Random(65536, 3), false},
        {"random bytes under a TrueType tag", tagged, false},
        {"header only", std::vector<uint8_t>(font.begin(), font.begin() + 12), false},
        {"truncated in its directory", std::vector<uint8_t>(font.begin(), font.begin() + 100), false},
        {"truncated in its tables", std::vector<uint8_t>(font.begin(), font.begin() + 30000), false},
        {"zeroed loca", ZeroTable(font, "loca"), false},
        {"zeroed glyf", ZeroTable(font, "glyf"), false},
        {"zeroed head", ZeroTable(font, "head"), false},
        {"zeroed maxp", ZeroTable(font, "maxp"), false},
        {"all zero", std::vector<uint8_t>(font.size(), 0), false},
        // A line a fifteenth of an em tall would scale every glyph to a field thousands of pixels wide.
        {"a line of a fifteenth em", UnitsPerEm(font, 16384), false},
        {"a line of 70 em", UnitsPerEm(font, 16), false},
        {"zeroed cmap", ZeroTable(font, "cmap"), true},
        {"zeroed hhea", ZeroTable(font, "hhea"), true},
    };
    for (const Case& c : cases) {
        std::string why;
        auto face = FontFace::FromBytes(c.bytes, &why);
        ASSERT_EQ(face != nullptr, c.opens) << c.name << ": " << why;
        if (!face) {
            EXPECT_FALSE(why.empty()) << c.name;
            continue;
        }
        FontFace::Sdf a;
        EXPECT_TRUE(face->RenderSdf('A', face->ScaleForHeight(40.0f), 6, a)) << c.name;
        EXPECT_GT(a.w, 0) << c.name;
    }
}

// Damage a face still opens with (flipped bits in loca, glyf, cmap, GPOS) draws or drops glyphs
// one by one: every Latin-1 glyph and pair is asked for without a crash.
TEST_F(FontFaceTest, FlippedBitsAreSurvived) {
    auto flipped = ReadAll(std::string(BEATROLL_TEST_DIR) + "/fuzz/font/flipped.ttf");
    ASSERT_EQ(flipped.size(), font.size());
    auto face = FontFace::FromBytes(flipped);
    if (!face) GTEST_SKIP() << "refused as a whole";
    const float scale = face->ScaleForHeight(40.0f);
    int drawn = 0;
    for (uint32_t cp = 32; cp < 256; ++cp) {
        FontFace::Sdf s;
        if (face->RenderSdf(cp, scale, 6, s)) ++drawn;
        EXPECT_EQ(s.data.size(), static_cast<size_t>(s.w) * static_cast<size_t>(s.h));
        for (uint32_t b = 'A'; b <= 'z'; ++b) (void)face->Kerning(cp, b);
    }
    EXPECT_GT(drawn, 0);
}

// The loader goes down the list past whatever cannot be used, special files too, to the font that works.
TEST_F(FontFaceTest, TheFirstUsableFontIsChosen) {
    const std::string fifo = (dir / "fifo.ttf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.ttf");
    const std::string good = Write("good.ttf", font);
    const std::vector<std::string> paths = {
        (dir / "missing.ttf").string(),
        fifo,
        (dir / "folder.ttf").string(),
        Write("empty.ttf", {}),
        Write("truncated.ttf", std::vector<uint8_t>(font.begin(), font.begin() + 30000)),
        Write("noglyf.ttf", ZeroTable(font, "glyf")),
        Write("noloca.ttf", ZeroTable(font, "loca")),
        Write("random.ttf", Random(20000, 9)),
        good,
        Write("later.ttf", font),
    };
    std::string chosen;
    auto face = FontFace::FirstUsable(paths, &chosen);
    ASSERT_TRUE(face);
    EXPECT_EQ(chosen, good);
    EXPECT_TRUE(face->HasGlyph('A'));
    EXPECT_FALSE(FontFace::FirstUsable({paths.begin(), paths.end() - 2}, &chosen));
    EXPECT_EQ(chosen, "");
}

// A GPOS table whose offsets point back into itself, with the largest counts, is read in bounded time.
TEST(FontKerning, HostileTablesAreBounded) {
    auto be16 = [](std::vector<uint8_t>& d, size_t at, uint16_t v) {
        d[at] = static_cast<uint8_t>(v >> 8);
        d[at + 1] = static_cast<uint8_t>(v);
    };
    // A lookup list of 65535 lookups that all name one pair lookup of 65535 subtables: walked in
    // full that is 4 billion entries.
    std::vector<uint8_t> loop(65536 * 2 + 64, 0);
    be16(loop, 0, 1);
    be16(loop, 8, 10);
    be16(loop, 10, 0xFFFF);
    for (size_t i = 0; i < 0xFFFF; ++i) be16(loop, 12 + 2 * i, 4);  // every lookup at list + 4
    be16(loop, 14, 2);       // type: pair adjustment (overlaps the first offsets, on purpose)
    be16(loop, 18, 0xFFFF);  // subtable count
    const std::vector<uint8_t> tables[] = {loop, Random(4096, 1), Random(65536, 2), {}, {0, 1}};
    for (const auto& t : tables) {
        FontKerning k(t);
        for (uint16_t a = 0; a < 64; ++a)
            for (uint16_t b = 0; b < 64; ++b) (void)k.Pair(a, b);
    }
    EXPECT_FALSE(FontKerning(Random(4096, 1)).HasPairs());
}

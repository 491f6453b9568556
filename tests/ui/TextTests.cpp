#include <gtest/gtest.h>

#include "engine/ui/Font.h"
#include "engine/ui/FontCatalog.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "ui/UiFixture.h"

using namespace engine;

class TextTest : public UiTest {
protected:
    Text* MakeText(const std::string& s) {
        auto* rt = Rect("t", root(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 100});
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->text = s;
        t->fontSize = 60.0f;
        return t;
    }
};

TEST_F(TextTest, FontIsFoundAndBaked) {
    const UiAtlas& atlas = UiAtlas::Get();
    ASSERT_TRUE(atlas.hasFont()) << atlas.fontPath();
    EXPECT_GT(atlas.Glyph('A').size.x, 0.0f);
    EXPECT_GT(atlas.Glyph('A').advance, 0.0f);
    // Glyphs are distance fields: values on both sides of the edge.
    const auto& px = atlas.Pixels();
    EXPECT_GT(*std::max_element(px.begin(), px.end()), 200);
}

TEST_F(TextTest, PreferredWidthGrowsWithContent) {
    Text* t = MakeText("");
    float last = t->preferredWidth();
    EXPECT_EQ(last, 0.0f);
    for (const char* s : {"1", "12", "123", "123 456"}) {
        t->text = s;
        float w = t->preferredWidth();
        EXPECT_GT(w, last) << s;
        last = w;
    }
    t->text = "123\n1";
    EXPECT_EQ(t->lineCount(), 2);
    t->text = "123";
    EXPECT_FLOAT_EQ(t->preferredWidth(), [&] { t->text = "123\n1"; return t->preferredWidth(); }());
}

TEST_F(TextTest, SpacesHaveTheirWidth) {
    Text* spaces = MakeText("      ");
    const float space = UiAtlas::Get().Glyph(' ').advance * spaces->fontSize / (UiAtlas::Get().ascent() - UiAtlas::Get().descent());
    ASSERT_GT(space, 0.0f);
    EXPECT_NEAR(spaces->preferredWidth(), 6 * space, 1e-3);
    Text* a = MakeText("All");
    Text* joined = MakeText("All      Pop");
    Text* b = MakeText("Pop");
    EXPECT_NEAR(joined->preferredWidth(), a->preferredWidth() + 6 * space + b->preferredWidth(), 2.0f);
}

TEST_F(TextTest, SpriteTagTakesThePlaceOfOneGlyph) {
    Text* plain = MakeText("250");
    Text* priced = MakeText("250<sprite=0>");
    const auto& items = priced->Layout();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].sprite, 0);
    EXPECT_NEAR(items[3].pen.x, items[2].pen.x + items[2].advance, 1e-3);
    EXPECT_NEAR(priced->preferredWidth(), plain->preferredWidth() + items[3].advance, 1.0f);
    EXPECT_LT(items[3].advance, 2.0f * priced->fontSize);

    UiDrawList list;
    priced->Populate(list, -1);
    ASSERT_EQ(list.quads.size(), 4u);
    const UiQuad& icon = list.quads[3];
    const IconInfo& coin = UiAtlas::Get().Icon(UiIcon::Coin);
    EXPECT_EQ(icon.uvMin, coin.uvMin);
    EXPECT_GT(icon.min.x, list.quads[2].min.x);  // after the last digit, in the same line
    EXPECT_LT(std::abs((icon.min.y + icon.max.y) - (list.quads[2].min.y + list.quads[2].max.y)), priced->fontSize);
}

// A white number over a light sky needs its drop shadow: a Shadow on the text's object draws
// every glyph once more underneath, offset and in the shadow's colour; icons get none.
TEST_F(TextTest, ShadowDrawsTheGlyphsUnderneath) {
    Text* t = MakeText("12<sprite=0>");
    auto* shadow = t->gameObject()->AddComponent<Shadow>();
    shadow->effectColor = {0.1f, 0.1f, 0.2f, 0.5f};
    shadow->effectDistance = {0.0f, -8.0f};
    UiDrawList list;
    t->Populate(list, -1);
    ASSERT_EQ(list.quads.size(), 5u);  // two shadow glyphs, then two glyphs and the icon
    for (int k = 0; k < 2; ++k) {
        const UiQuad& under = list.quads[static_cast<size_t>(k)];
        const UiQuad& glyph = list.quads[static_cast<size_t>(k + 2)];
        EXPECT_EQ(under.color, shadow->effectColor);
        EXPECT_EQ(under.uvMin, glyph.uvMin);
        EXPECT_FLOAT_EQ(under.min.x, glyph.min.x);
        EXPECT_LT(under.min.y, glyph.min.y);  // lower on the screen
        EXPECT_EQ(glyph.color, t->color);
    }
    shadow->SetEnabled(false);
    list.quads.clear();
    t->Populate(list, -1);
    EXPECT_EQ(list.quads.size(), 3u);
}

// A white title over a pale sky reads by its outline: every glyph is drawn again in the
// outline's colour all round it, at most its width away, under the fill; icons get none.
TEST_F(TextTest, OutlineRingsEveryGlyphUnderTheFill) {
    Text* t = MakeText("12<sprite=0>");
    t->outlineWidth = 6.0f;
    t->outlineColor = {0.1f, 0.1f, 0.2f, 1.0f};
    UiDrawList list;
    t->Populate(list, -1);
    ASSERT_GT(list.quads.size(), 3u);
    const size_t under = list.quads.size() - 3;  // the two glyphs and the icon come last
    ASSERT_EQ(under % 2, 0u);
    for (int k = 0; k < 2; ++k) {
        const UiQuad& glyph = list.quads[under + static_cast<size_t>(k)];
        EXPECT_EQ(glyph.color, t->color);
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (size_t q = 0; q < under; ++q) {
            const UiQuad& copy = list.quads[q];
            if (copy.uvMin != glyph.uvMin) continue;
            EXPECT_EQ(copy.color, t->outlineColor);
            const glm::vec2 d = copy.min - glyph.min;
            EXPECT_LE(glm::length(d), t->outlineWidth + 1e-3f);
            lo = glm::min(lo, d);
            hi = glm::max(hi, d);
        }
        // The ring reaches the full width on every side.
        for (float v : {lo.x, lo.y}) EXPECT_NEAR(v, -t->outlineWidth, 1e-3f);
        for (float v : {hi.x, hi.y}) EXPECT_NEAR(v, t->outlineWidth, 1e-3f);
    }
    t->outlineWidth = 0.0f;
    list.quads.clear();
    t->Populate(list, -1);
    EXPECT_EQ(list.quads.size(), 3u);
}

TEST_F(TextTest, MalformedMarkupAndBytesDrawAsText) {
    Text* t = MakeText("a<sprite=x>b<color=#zz>\xff\xfe");
    const auto& items = t->Layout();
    for (const TextItem& it : items) EXPECT_LT(it.sprite, 0);
    EXPECT_GT(items.size(), 10u);
    t->text = "<color=#FF0000>red</color>x";
    const auto& coloured = t->Layout();
    ASSERT_EQ(coloured.size(), 4u);
    EXPECT_FLOAT_EQ(coloured[0].tint.g, 0.0f);
    EXPECT_FLOAT_EQ(coloured[3].tint.g, 1.0f);
}

TEST_F(TextTest, WordWrapBreaksAtSpacesWithinTheWidth) {
    Text* t = MakeText("one two three four five six seven eight nine ten");
    t->wordWrap = true;
    auto* rt = t->rectTransform();
    rt->SetSizeDelta({300, 100});
    int lines = t->lineCount();
    EXPECT_GT(lines, 2);
    for (const TextItem& it : t->Layout()) {
        if (it.codepoint != ' ') {
            EXPECT_LE(it.pen.x + it.advance, 300.0f + 1e-3);
        }
    }
    EXPECT_GT(t->preferredHeight(), static_cast<float>(lines - 1) * t->fontSize);
}

// A title with a note, a dash or CJK draws those glyphs from an installed font that has them,
// not the "?" of a missing glyph; the atlas grows and says so by its version.
TEST_F(TextTest, GlyphsTheGameFontLacksComeFromAFallbackFont) {
    const UiAtlas& atlas = UiAtlas::Get();
    ASSERT_TRUE(atlas.hasFont());
    const GlyphInfo& question = atlas.Glyph('?');
    for (uint32_t cp : {0x266Bu /* ♫ */, 0x2014u /* — */}) {
        SCOPED_TRACE(cp);
        if (FontCatalog::FilesWithCodepoint(cp).empty()) GTEST_SKIP() << "no installed font has U+" << std::hex << cp;
        const GlyphInfo& g = atlas.Glyph(cp);
        ASSERT_TRUE(g.present);
        EXPECT_GT(g.size.x, 0.0f);
        EXPECT_GT(g.advance, 0.0f);
        EXPECT_NE(g.uvMin, question.uvMin);
        // Its cell in the atlas holds a field with an inside.
        const int x0 = static_cast<int>(g.uvMin.x * UiAtlas::atlasSize), x1 = static_cast<int>(g.uvMax.x * UiAtlas::atlasSize);
        const int y0 = static_cast<int>(g.uvMin.y * UiAtlas::atlasSize), y1 = static_cast<int>(g.uvMax.y * UiAtlas::atlasSize);
        int inside = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) inside += atlas.Pixels()[static_cast<size_t>(y * UiAtlas::atlasSize + x)] > 128;
        EXPECT_GT(inside, 20);
        // Asked again, the same glyph: nothing is baked twice.
        const uint32_t version = atlas.Version();
        EXPECT_EQ(&atlas.Glyph(cp), &g);
        EXPECT_EQ(atlas.Version(), version);
    }
    Text* t = MakeText("\xe2\x99\xab Song \xe2\x80\x94 Live");
    UiDrawList list;
    t->Populate(list, -1);
    ASSERT_EQ(list.quads.size(), 10u);  // every glyph but the three spaces
    EXPECT_EQ(list.quads[0].uvMin, atlas.Glyph(0x266B).uvMin);
    EXPECT_EQ(list.quads[5].uvMin, atlas.Glyph(0x2014).uvMin);
    for (const UiQuad& q : list.quads) EXPECT_NE(q.uvMin, question.uvMin);
    // The note is not in the game font: it comes from another file; the dash is the game font's own.
    EXPECT_NE(atlas.FallbackPath(0x266B), "");
    EXPECT_EQ(atlas.FallbackPath(0x2014), "");
}

// What no font can draw (a private-use codepoint, a lone surrogate's replacement) stays "?".
TEST_F(TextTest, GlyphsNoFontHasDrawAsTheMissingGlyph) {
    const UiAtlas& atlas = UiAtlas::Get();
    for (uint32_t cp : {0x10FFFDu, 0xD800u, 0x110000u, 0x7u}) {
        const GlyphInfo& g = atlas.Glyph(cp);
        EXPECT_FALSE(g.present) << cp;
        EXPECT_EQ(g.uvMin, atlas.Glyph('?').uvMin) << cp;
    }
}

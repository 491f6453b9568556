#include <gtest/gtest.h>

#include "engine/ui/Font.h"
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

/*
 * Pins down how a rect's anchors, pivot, position and size become a screen rect, on a 1080 × 1920
 * screen unless a test sets another. Screen y grows upwards from the bottom edge, so a top anchor
 * needs a negative y to move inwards. The tests build rects under the fixture's root, change a
 * parent, an offset or the canvas scale, and compare the resulting edges with values worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include "ui/UiFixture.h"

using namespace engine;

namespace {
// `size` is added to the span between the anchors, so it is the plain size only where they
// coincide. `pos` runs from the anchor point to the pivot.
struct LayoutCase {
    const char* name;
    glm::vec2 aMin, aMax, pivot, pos, size;
    glm::vec2 min, max;  // expected screen rect
};
// "half width stretch": the anchors span x 270 to 810, so the width is 540 + 0. The pivot stands
// at 540 + 10 = 550, which gives 280 to 820.
const LayoutCase layoutCases[] = {
    {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910}, {640, 1010}},
    {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20}, {1060, 1900}},
    {"top-left pivot", {0, 1}, {0, 1}, {0, 1}, {30, -50}, {100, 80}, {30, 1790}, {130, 1870}},
    {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-100, 200}, {50, 100}, {1030, 300}},
    {"bottom-right pivot", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}, {1020, 10}, {1070, 60}},
    {"half width stretch", {0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {0, 40}, {280, 940}, {820, 980}},
};
}  // namespace

TEST_F(UiTest, RectLayoutFollowsAnchorsPivotsAndOffsets) {
    for (const LayoutCase& c : layoutCases) {
        RectTransform* rt = Rect(c.name, root(), c.aMin, c.aMax, c.pivot, c.pos, c.size);
        UiRect r = rt->ScreenRect();
        EXPECT_NEAR(r.min.x, c.min.x, 1e-3) << c.name;
        EXPECT_NEAR(r.min.y, c.min.y, 1e-3) << c.name;
        EXPECT_NEAR(r.max.x, c.max.x, 1e-3) << c.name;
        EXPECT_NEAR(r.max.y, c.max.y, 1e-3) << c.name;
        // The position must also read back as it was given, whatever the anchors and pivot.
        EXPECT_NEAR(rt->anchoredPosition().x, c.pos.x, 1e-3) << c.name;
        EXPECT_NEAR(rt->anchoredPosition().y, c.pos.y, 1e-3) << c.name;
    }
}

TEST_F(UiTest, OffsetsSetTheEdgesOfAStretchedRect) {
    // The off-centre pivot shows that offsets place the edges whatever the pivot: right 1080 - 30
    // = 1050, top 1920 - 40 = 1880.
    RectTransform* rt = Rect("r", root(), {0, 0}, {1, 1}, {0.3f, 0.7f}, {0, 0}, {0, 0});
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    UiRect r = rt->ScreenRect();
    EXPECT_NEAR(r.min.x, 10, 1e-3);
    EXPECT_NEAR(r.min.y, 20, 1e-3);
    EXPECT_NEAR(r.max.x, 1050, 1e-3);
    EXPECT_NEAR(r.max.y, 1880, 1e-3);
    // The lower corner still reads 10 after the upper one was set, so moving one corner leaves the
    // other in place.
    EXPECT_NEAR(rt->offsetMin().x, 10, 1e-3);
    EXPECT_NEAR(rt->offsetMax().y, -40, 1e-3);
}

TEST_F(UiTest, ResizingAParentKeepsChildrenOnTheirAnchors) {
    RectTransform* panel = Rect("panel", root(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    RectTransform* corner = Rect("corner", panel, {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 50});
    RectTransform* fill = Rect("fill", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Centred on (540, 960), the panel now spans (240, 860) to (840, 1060). The corner child keeps
    // its size and follows the top-left point, while the stretched child takes the new size.
    panel->SetSizeDelta({600, 200});
    EXPECT_NEAR(corner->ScreenRect().min.x, 240 + 10, 1e-3);
    EXPECT_NEAR(corner->ScreenRect().max.y, 1060 - 10, 1e-3);
    EXPECT_NEAR(fill->rectSize().x, 600, 1e-3);
    EXPECT_NEAR(fill->ScreenRect().min.y, 860, 1e-3);
}

TEST_F(UiTest, ReparentingKeepsOrMovesTheWorldPlacement) {
    RectTransform* a = Rect("a", root(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 300});
    RectTransform* b = Rect("b", root(), {1, 1}, {1, 1}, {1, 1}, {-100, -100}, {300, 300});
    RectTransform* child = Rect("child", a, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 0}, {40, 40});
    UiRect before = child->ScreenRect();
    // `true` keeps the placement on the screen, so the anchored position has to change to suit the
    // new parent.
    child->SetParent(b, true);
    UiRect after = child->ScreenRect();
    EXPECT_NEAR(after.min.x, before.min.x, 1e-3);
    EXPECT_NEAR(after.min.y, before.min.y, 1e-3);
    // Anchored now to b's centre (830, 1670): the old centre (270, 250) lies at (-560, -1420) from it.
    EXPECT_NEAR(child->anchoredPosition().x, 270 - 830, 1e-3);
    EXPECT_NEAR(child->anchoredPosition().y, 250 - 1670, 1e-3);
    child->SetParent(a, false);
    // Without keeping the placement the local position (from b's pivot) now counts from a's.
    EXPECT_NEAR(child->ScreenRect().center().x, 100 + (270 - 980), 1e-3);
}

TEST_F(UiTest, CanvasScalesTheReferenceLayoutToTheScreen) {
    Screen::Set(540, 1170);
    auto* c = canvas->GetComponent<Canvas>();
    c->FitToScreen();
    // 540 / 1080 = 0.5: the width alone decides here, and the taller screen gives 1170 / 0.5 =
    // 2340 canvas units of height.
    EXPECT_FLOAT_EQ(c->scaleFactor(), 0.5f);
    EXPECT_NEAR(c->ScreenToCanvasSize({540, 1170}).y, 2340, 1e-3);
    RectTransform* full = Rect("full", root(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    EXPECT_NEAR(full->ScreenRect().max.x, 540, 1e-3);
    EXPECT_NEAR(full->ScreenRect().max.y, 1170, 1e-3);
    RectTransform* box = Rect("box", root(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    EXPECT_NEAR(box->ScreenRect().size().x, 100, 1e-3);
    // At 1 the height alone decides the factor.
    c->matchWidthOrHeight = 1.0f;
    c->FitToScreen();
    EXPECT_NEAR(c->scaleFactor(), 1170.0f / 1920.0f, 1e-5);
}

// A holder flattened along z (scale (1, 1, 0)) still lets its children be hit where they are drawn.
TEST_F(UiTest, FlatZScaleParentKeepsChildrenHittable) {
    RectTransform* holder = Rect("holder", root(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {10, 10});
    // A zero scale makes the full 3D matrix singular, so a hit test that relied on its inverse
    // would fail here.
    holder->SetLocalScale({1, 1, 0});
    RectTransform* field = Rect("field", holder, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -90}, {400, 160});
    const UiRect r = field->ScreenRect();
    EXPECT_NEAR(r.min.x, 540 + 100 - 200, 1e-3);
    EXPECT_TRUE(field->ContainsScreenPoint((r.min + r.max) * 0.5f));
    // Two pixels inside a corner must hit and two pixels outside must miss, so the hit area
    // matches the drawn rect, (440, 790) to (840, 950).
    EXPECT_TRUE(field->ContainsScreenPoint(r.min + glm::vec2(2.0f)));
    EXPECT_FALSE(field->ContainsScreenPoint(r.max + glm::vec2(2.0f)));
    EXPECT_FALSE(field->ContainsScreenPoint(r.min - glm::vec2(2.0f)));
}

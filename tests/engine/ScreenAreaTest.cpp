// The game's area inside a window of any shape: centred, of a supported aspect, and pointer
// positions on the bands beside it do not reach the game.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"

using engine::Screen;

namespace {
struct AreaGuard {
    AreaGuard() { Screen::SetAspectLimits(9.0f / 19.5f, 3.0f / 4.0f); }
    ~AreaGuard() {
        Screen::SetAspectLimits(0.0f, 0.0f);
        Screen::Set(540, 1170);
    }
};
}  // namespace

TEST(ScreenArea, FitsTheSupportedShapeCentredInAnyWindow) {
    AreaGuard guard;
    struct Case {
        int w, h;
        int areaW, areaH, x, y;
    } cases[] = {
        {540, 1170, 540, 1170, 0, 0},      // the tallest phone fills the window
        {1280, 720, 540, 720, 370, 0},     // landscape: a 3:4 area between side bands
        {1920, 1080, 810, 1080, 555, 0},   // full HD full screen
        {720, 720, 540, 720, 90, 0},       // square
        {768, 1024, 768, 1024, 0, 0},      // a tablet, exactly 3:4
        {360, 800, 360, 780, 0, 10},       // taller than 9:19.5: bands above and below
        {600, 1000, 600, 1000, 0, 0},      // in between: no bands
    };
    for (const Case& c : cases) {
        Screen::Set(c.w, c.h);
        EXPECT_EQ(Screen::width, c.areaW) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::height, c.areaH) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::areaX, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::areaY, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::windowWidth, c.w);
        EXPECT_EQ(Screen::windowHeight, c.h);
    }
}

TEST(ScreenArea, WindowPixelsMapIntoTheAreaAndTheBandsTakeNothing) {
    AreaGuard guard;
    Screen::Set(1280, 720);
    glm::vec2 p;
    EXPECT_TRUE(Screen::WindowToArea({640.0f, 360.0f}, p));
    EXPECT_FLOAT_EQ(p.x, 270.0f);
    EXPECT_FLOAT_EQ(p.y, 360.0f);
    EXPECT_FALSE(Screen::WindowToArea({100.0f, 360.0f}, p));   // left band
    EXPECT_FALSE(Screen::WindowToArea({1200.0f, 360.0f}, p));  // right band
    EXPECT_TRUE(Screen::WindowToArea({370.0f, 0.0f}, p));
    EXPECT_FALSE(Screen::WindowToArea({910.0f, 10.0f}, p));    // just past the area's right edge
}

/*
 * Checks when a button counts a touch as a click, what it does in response, and how it scales
 * while pressed. The fixture builds one button whose action and click sound are recorded by the
 * test. Most tests feed touch phases straight to the event system, while the scroll list test
 * injects pointer input and runs frames so that movement is measured per frame. Press state lives
 * in the button, so a press and its release may be fed in separate steps with changes made between
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"
#include "game/ui/ButtonField.h"
#include "game/ui/ScrollRectButton.h"
#include "ui/UiFixture.h"

using engine::TouchPhase;

namespace {

// The first point is the middle of the 1080 by 1920 screen, where the button sits; the second is
// far outside its 300 by 200 box.
constexpr glm::vec2 in{540, 960}, out{100, 100};

struct Step {
    TouchPhase phase;
    glm::vec2 at;
};

class ButtonFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        game::ButtonField::clickSound = [this] { ++sounds; };
        bf = Box("Button", root(), {0, 0}, {300, 200})->gameObject()->AddComponent<game::ButtonField>();
        bf->StartMe([this](int i) { actions.push_back(i); }, 7);
    }
    void TearDown() override {
        // The sound hook is static and captures this fixture, so it must be cleared before the
        // fixture is destroyed or a later click would call into a dead object.
        game::ButtonField::clickSound = nullptr;
        UiTest::TearDown();
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) engine::EventSystem::Feed(0, s.phase, s.at);
    }
    game::ButtonField* bf = nullptr;
    std::vector<int> actions;
    int sounds = 0;
};

}  // namespace

TEST_F(ButtonFieldTest, ClickRule) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // A click needs the press to begin on the button and the release to happen on it. Leaving
        // in between does no harm if the finger comes back.
        size_t clicks;
    } cases[] = {
        {"press and release inside", {{TouchPhase::Began, in}, {TouchPhase::Ended, in}}, 1},
        {"press, leave, release outside", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Ended, out}}, 0},
        {"press, leave, re-enter, release", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, 1},
        {"press outside, release inside", {{TouchPhase::Began, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        sounds = 0;
        Run(c.steps);
        EXPECT_EQ(actions.size(), c.clicks);
        EXPECT_EQ(static_cast<size_t>(sounds), c.clicks);
        // The action receives the number given to StartMe, here 7.
        for (int a : actions) EXPECT_EQ(a, 7);
        EXPECT_FALSE(bf->inPress);
        EXPECT_FALSE(bf->potentiallyClicked);
    }
}

TEST_F(ButtonFieldTest, SoundSwitchAndCanClick) {
    bf->playClick = false;
    Run({{TouchPhase::Began, in}, {TouchPhase::Ended, in}});
    // playClick mutes the sound alone; the action still runs.
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(sounds, 0);

    // Switching clicks off while held keeps the held press's click; the next press is refused.
    bf->playClick = true;
    Run({{TouchPhase::Began, in}});
    bf->canClick = false;
    Run({{TouchPhase::Ended, in}});
    EXPECT_EQ(actions.size(), 2u);
    Run({{TouchPhase::Began, in}, {TouchPhase::Ended, in}});
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(ButtonFieldTest, PressScalesOnUnscaledTime) {
    engine::Time::timeScale = 0.0f;  // the pause panel's buttons still animate
    Run({{TouchPhase::Began, in}});
    for (int i = 0; i < 7; ++i) engine::FrameLoop::Frame(1.0f / 60.0f);  // > 0.1 s
    EXPECT_FALSE(bf->isScaling);
    EXPECT_NEAR(bf->transform()->localScale().x, 0.9f, 1e-5f);
    Run({{TouchPhase::Ended, in}});
    engine::FrameLoop::Frame(0.1f);  // halfway back
    // Growing back takes 0.2 s, so a single 0.1 s frame reaches the middle: 0.9 + 0.5 * 0.1 =
    // 0.95. The seven frames that follow add about 0.117 s and finish it.
    EXPECT_NEAR(bf->currT, 0.5f, 1e-4f);
    EXPECT_NEAR(bf->transform()->localScale().x, 0.95f, 1e-4f);
    for (int i = 0; i < 7; ++i) engine::FrameLoop::Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bf->transform()->localScale().x, 1.0f);
    EXPECT_FALSE(bf->isScaling);
}

TEST_F(ButtonFieldTest, MovementInAScrollListCancelsTheClick) {
    engine::Input::Install();
    engine::UiSystem::Install();
    bf->gameObject()->AddComponent<game::ScrollRectButton>();
    // The StartMe in SetUp ran before the ScrollRectButton was added, so the button is started
    // again to find it.
    bf->StartMe([this](int i) { actions.push_back(i); }, 3);
    EXPECT_TRUE(bf->isScrollable);
    // The limit is a sum of squared per-frame moves, equal to 14.4 px squared. One move of 15 px
    // gives 225 and cancels, five of 6 px give 180 and pass, six give 216 and cancel. The 5 px
    // moves sum to just 75, so there it is the drag that cancels.
    EXPECT_FLOAT_EQ(bf->maxWay, 207.36f);

    struct Case {
        const char* name;
        std::vector<float> moves;  // pixels per frame, along x
        size_t clicks;
    } cases[] = {
        // Back and forth, so the finger never passes the event system's drag threshold.
        {"one frame of 15 px (225)", {15.0f}, 0},
        {"five frames of 6 px (180)", {6, -6, 6, -6, 6}, 1},
        {"six frames of 6 px (216)", {6, -6, 6, -6, 6, -6}, 0},
        {"a drag past the threshold", {5, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        glm::vec2 p = in;
        // The frames' touches are fed as the input layer sees them.
        engine::Input::InjectPointer(engine::PointerAction::Down, p.x / 1080.0f, 1.0f - p.y / 1920.0f);
        engine::FrameLoop::Frame(1.0f / 60.0f);
        for (float m : c.moves) {
            p.x += m;
            engine::Input::InjectPointer(engine::PointerAction::Move, p.x / 1080.0f, 1.0f - p.y / 1920.0f);
            // Running a frame after each move keeps the moves as separate steps; the squared sum
            // depends on how movement is split into frames.
            engine::FrameLoop::Frame(1.0f / 60.0f);
        }
        engine::Input::InjectPointer(engine::PointerAction::Up, p.x / 1080.0f, 1.0f - p.y / 1920.0f);
        engine::FrameLoop::Frame(1.0f / 60.0f);
        EXPECT_EQ(actions.size(), c.clicks);
    }
}

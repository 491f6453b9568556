/*
 * Plays automation scripts against the engine's input, focus and clock without a window, and
 * checks what a component sees in each update. The fixture resets the shared static state,
 * registers the input commands on a headless host and creates a probe. Run then loads a script and
 * steps the frame loop at a fixed 1/60 s until the script ends, fails or asks to quit. Tests
 * compare the probe's records with the frame numbers that follow from the script, so an extra or
 * lost frame shows up as a shifted index.
 */
#include <functional>
#include <string>
#include <vector>

#include "engine/CoreFixture.h"
#include "engine/app/AppFocus.h"
#include "engine/app/Automation.h"
#include "engine/app/AutomationInput.h"
#include "engine/app/HeadlessHost.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// Writes down what the game would see each frame: the first touch, key edges, pause calls.
class Probe : public ComponentT<Probe> {
    BEATROLL_COMPONENT(Probe)
public:
    struct Seen {
        TouchPhase phase;
        glm::vec2 position;
    };
    // One entry per Update, empty when no touch is on, so an index into it is the number of the
    // update. The key lists below hold such indexes.
    std::vector<std::optional<Seen>> touches;
    std::vector<int> spaceDown, spaceUp;
    std::vector<bool> pauses;
    int quits = 0;
    void Update() override {
        if (Input::touchCount() > 0) touches.push_back(Seen{Input::GetTouch(0).phase, Input::GetTouch(0).position});
        else touches.push_back(std::nullopt);
        // Taken after the push, so the first update is frame 0.
        int frame = static_cast<int>(touches.size()) - 1;
        if (Input::GetKeyDown(Key::Space)) spaceDown.push_back(frame);
        if (Input::GetKeyUp(Key::Space)) spaceUp.push_back(frame);
    }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnApplicationQuit() override { ++quits; }
};

class ScriptedInput : public CoreTest {
protected:
    // BadArgumentsFailWithTheirLine also calls this by hand, so it has to give a clean state when
    // run twice without a TearDown. The resets come before Install and Register, which set up the
    // state the scripts need.
    void SetUp() override {
        CoreTest::SetUp();
        Automation::Reset();
        Input::Reset();
        AppFocus::Reset();
        Input::Install();
        // Small round numbers make the expected pixels easy to work out: 0.1 of the width is 10,
        // half the height is 100.
        Screen::Set(100, 200);
        headless.Init(HostOptions{.width = 100, .height = 200, .headless = true});
        AutomationInput::Register(&headless, [this] { ++quitCalls; });
        probe = GameObject::Create("probe")->AddComponent<Probe>();
    }
    void TearDown() override {
        Automation::Reset();
        Input::Reset();
        AppFocus::Reset();
        // The screen size is static and outlives the fixture, so the 100 by 200 set above must not
        // leak into later tests.
        Screen::Set(540, 1170);
        CoreTest::TearDown();
    }

    // Runs the script the way the application does, for at most `maxFrames` frames or
    // until quit was asked for; returns the exit code (-1: did not load, -2: still running).
    int Run(const std::string& text, int maxFrames = 600) {
        std::string error;
        if (!Automation::LoadText(text, "test.script", error)) {
            failure = error;
            return -1;
        }
        Automation::Begin();
        // A quit command reaches the loop through quitCalls, which the callback registered in
        // SetUp raises.
        for (int i = 0; i < maxFrames && quitCalls == 0; ++i) {
            Automation::BeginFrame();
            // A script can finish or fail in BeginFrame, in which case no further game frame runs;
            // the check after EndFrame does the same for its end.
            if (!Automation::Active()) break;
            FrameLoop::Frame(1.0f / 60.0f, AppFocus::paused());  // as the application runs it
            Automation::EndFrame();
            if (!Automation::Active()) break;
        }
        failure = Automation::Failure();
        // A script stopped by quit or by maxFrames has no exit code yet, which is why both give
        // -2.
        return Automation::ExitCode().value_or(-2);
    }

    // The phases the probe saw, from the first frame with a touch on.
    std::vector<TouchPhase> Phases() const {
        std::vector<TouchPhase> out;
        for (const auto& s : probe->touches)
            if (s) out.push_back(s->phase);
        return out;
    }

    HeadlessHost headless;
    Probe* probe = nullptr;
    int quitCalls = 0;
    std::string failure;
};

}  // namespace

TEST_F(ScriptedInput, TapBeginsThenEndsOnTheNextFrameAtItsPlace) {
    ASSERT_EQ(Run("frames 2\ntap 0.5 0.25\nframes 3\n"), 0) << failure;
    // Guards the fixed indexes below: two empty frames, the tap's two, and one after it.
    ASSERT_GE(probe->touches.size(), 5u);
    EXPECT_FALSE(probe->touches[1].has_value());
    ASSERT_TRUE(probe->touches[2].has_value());
    EXPECT_EQ(probe->touches[2]->phase, TouchPhase::Began);
    // x is 0.5 * 100 = 50; y is (1 - 0.25) * 200 = 150.
    EXPECT_EQ(probe->touches[2]->position, glm::vec2(50, 150));  // y from the top, pixels from the bottom
    ASSERT_TRUE(probe->touches[3].has_value());
    EXPECT_EQ(probe->touches[3]->phase, TouchPhase::Ended);
    EXPECT_FALSE(probe->touches[4].has_value());
}

TEST_F(ScriptedInput, DragMovesStraightOverItsSecondsThenReleasesAtTheEnd) {
    ASSERT_EQ(Run("drag 0.1 0.5 0.9 0.5 0.1\nframes 2\n"), 0) << failure;
    std::vector<TouchPhase> phases = Phases();
    // Down, six moves over 0.1 s at 60 frames a second (the last at the end point), up.
    std::vector<TouchPhase> want{TouchPhase::Began};
    want.insert(want.end(), 6, TouchPhase::Moved);
    want.push_back(TouchPhase::Ended);
    EXPECT_EQ(phases, want);
    float lastX = 0.0f;
    for (const auto& s : probe->touches) {
        if (!s) continue;
        EXPECT_GE(s->position.x, lastX);
        EXPECT_FLOAT_EQ(s->position.y, 100.0f);
        lastX = s->position.x;
    }
    EXPECT_FLOAT_EQ(probe->touches[0]->position.x, 10.0f);
    // The third of six moves is halfway along the 80 pixels from 10 to 90, so x is 50. Entry 0 is
    // the press, 6 the last move and 7 the release, which stays at the end point.
    EXPECT_NEAR(probe->touches[3]->position.x, 10.0f + 80.0f * 3.0f / 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(probe->touches[6]->position.x, 90.0f);
    EXPECT_FLOAT_EQ(probe->touches[7]->position.x, 90.0f);
}

TEST_F(ScriptedInput, DownMoveUpHoldStationaryBetween) {
    // "frames 2" includes the frame of the press itself, so it gives Began and then one
    // Stationary.
    ASSERT_EQ(Run("down 0.2 0.5\nframes 2\nmove 0.4 0.5\nframes 1\nup\nframes 1\n"), 0) << failure;
    std::vector<TouchPhase> want{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved, TouchPhase::Ended};
    EXPECT_EQ(Phases(), want);
    EXPECT_EQ(probe->touches[3]->position, glm::vec2(40, 100));  // up where the pointer was
}

TEST_F(ScriptedInput, TapRightAfterUpStillShowsEveryPhase) {
    // No frames lie between the commands, yet each phase must get a frame of its own, or the game
    // would miss a press or a release.
    ASSERT_EQ(Run("down 0.5 0.5\nup\ntap 0.1 0.1\nframes 3\n"), 0) << failure;
    std::vector<TouchPhase> want{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Ended};
    EXPECT_EQ(Phases(), want);
}

TEST_F(ScriptedInput, KeyPressesForOneFrame) {
    ASSERT_EQ(Run("frames 1\nkey space\nframes 2\n"), 0) << failure;
    EXPECT_EQ(probe->spaceDown, std::vector<int>{1});
    EXPECT_EQ(probe->spaceUp, std::vector<int>{2});
}

TEST_F(ScriptedInput, KeyDownHoldsUntilKeyUp) {
    // The press falls on frame 1 and "frames 5" covers frames 1 to 5, so the release is seen on 6.
    // The down edge shows once although the key stays held.
    ASSERT_EQ(Run("frames 1\nkey space down\nframes 5\nkey space up\nframes 2\n"), 0) << failure;
    EXPECT_EQ(probe->spaceDown, std::vector<int>{1});
    EXPECT_EQ(probe->spaceUp, std::vector<int>{6});
}

TEST_F(ScriptedInput, BadArgumentsFailWithTheirLine) {
    struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"frames 1\nkey Hyper\n", "test.script:2: key: unknown key \"Hyper\""},
        {"tap 1.5 0.5\n", "test.script:1: tap: 1.5 0.5 is off the screen: positions are fractions in 0 … 1"},
        {"drag 0 0 1 1 -2\n", "test.script:1: drag: duration -2 must be >= 0"},
        {"down 0.5 -0.1\n", "test.script:1: down: 0.5 -0.1 is off the screen: positions are fractions in 0 … 1"},
    };
    for (const auto& c : cases) {
        // Starts each case with a new probe and no failure left over from the case before.
        SetUp();
        // The code is 1 and not -1, so these scripts load and fail only when the command runs.
        EXPECT_EQ(Run(c.script), 1) << c.script;
        EXPECT_EQ(failure, c.message);
        EXPECT_EQ(Input::touchCount(), 0) << c.script;
    }
}

TEST_F(ScriptedInput, BackgroundAndForegroundPauseOnceEachAndCancelTheTouch) {
    ASSERT_EQ(Run("down 0.5 0.5\nframes 1\nbackground\nbackground\nframes 1\nforeground\nforeground\nframes 1\n"), 0)
        << failure;
    // The doubled commands must not call the component twice, and the touch held when the app goes
    // away ends as Canceled, not Ended.
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    std::vector<TouchPhase> want{TouchPhase::Began, TouchPhase::Canceled};
    EXPECT_EQ(Phases(), want);
    EXPECT_FALSE(AppFocus::paused());
}

// In the background no game time passes, scaled or unscaled, while the script's own seconds
// (the host's clock) still run out.
TEST_F(ScriptedInput, BackgroundStopsGameTimeAndScriptSecondsRunOn) {
    ASSERT_EQ(Run("frames 3\nbackground\nseconds 1\nforeground\nframes 3\n"), 0) << failure;
    // 3 frames, 60 for the second in the background and 3 more make 66: frames are counted while
    // paused. Only the six others move the game clock, to about 6/60 s, and the bounds allow one
    // frame either side.
    EXPECT_GE(Time::frameCount, 66);
    EXPECT_LT(Time::time, 8.0 / 60.0);
    EXPECT_GT(Time::time, 5.0 / 60.0);
    EXPECT_DOUBLE_EQ(Time::unscaledTime, Time::time);
}

TEST_F(ScriptedInput, QuitEndsTheRunAndNothingAfterItRuns) {
    // If the expect line ran it would fail the script, since the frame is nowhere near 999; the
    // empty failure text shows it did not.
    EXPECT_EQ(Run("frames 1\nquit\nexpect frame == 999\n"), -2);
    EXPECT_EQ(quitCalls, 1);
    EXPECT_EQ(failure, "");
}

TEST_F(ScriptedInput, ScreenshotFailsHeadless) {
    EXPECT_EQ(Run("screenshot shot.png\n"), 1);
    EXPECT_EQ(failure, "test.script:1: screenshot: screenshots need a window (windowed runs only): nothing written");
}

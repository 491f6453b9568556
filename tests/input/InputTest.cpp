/*
 * Feeds raw pointer, key and stick events into the static Input queue, runs a frame, and checks
 * what a game script would read in that frame. The central rule is that a touch shows one phase
 * per frame and a key one edge per frame; what does not fit waits for the next frame, so a quick
 * press and release is not lost. Two tables spell this out frame by frame, and the single tests
 * cover ids, limits, coordinates, axes and loss of focus. Input and Screen are shared by the whole
 * process, so the fixture sets both up and puts them back.
 */
#include <optional>
#include <string>
#include <vector>

#include "engine/CoreFixture.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

class InputTest : public CoreTest {
protected:
    // Input is cleared before it is installed, so nothing queued by an earlier test is left. The
    // 100 by 200 screen keeps the fractions easy: pixel (30, 40) is (0.3, 0.2).
    void SetUp() override {
        CoreTest::SetUp();
        Input::Reset();
        Input::Install();
        Screen::Set(100, 200);
    }
    // The screen size outlives the test, so it goes back to 540 by 1170 for the tests that follow.
    // The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        Input::Reset();
        Screen::Set(540, 1170);
        CoreTest::TearDown();
    }
};

// Pixels count from the bottom left, as the touch positions do.
struct PointerEvent {
    PointerAction action;
    glm::vec2 pixels;
};

// What the first touch looks like after one frame; no phase means no touch at all.
struct FrameStep {
    // Pushed in this order before the frame runs; empty means a frame without input.
    std::vector<PointerEvent> events;
    std::optional<TouchPhase> phase;
    // Not compared when no phase is expected.
    glm::vec2 position{0.0f};
};

struct PhaseCase {
    std::string name;
    std::vector<FrameStep> frames;
};

constexpr auto Down = PointerAction::Down;
constexpr auto Move = PointerAction::Move;
constexpr auto Up = PointerAction::Up;
constexpr auto Cancel = PointerAction::Cancel;
constexpr auto Began = TouchPhase::Began;
constexpr auto Moved = TouchPhase::Moved;
constexpr auto Stationary = TouchPhase::Stationary;
constexpr auto Ended = TouchPhase::Ended;
constexpr auto Canceled = TouchPhase::Canceled;

// Gives the phases as words so that a failed comparison can be read, with "none" standing for no
// touch.
const char* PhaseName(std::optional<TouchPhase> p) {
    if (!p) return "none";
    switch (*p) {
    case Began: return "began";
    case Moved: return "moved";
    case Stationary: return "stationary";
    case Ended: return "ended";
    case Canceled: return "canceled";
    }
    return "?";
}

// Moves within one frame merge into the last position, and a move after a press leaves the phase
// at began. A press or release that cannot be shown yet waits together with its own position:
// press at (1, 1), release at (2, 2) and press at (3, 3) in one frame come out as began, ended and
// began over three frames, each at its own place. A touch is gone in the frame after it ended or
// was canceled.
const std::vector<PhaseCase> phaseCases = {
    {"press, hold, move, hold, release",
     {{{{Down, {10, 20}}}, Began, {10, 20}},
      {{}, Stationary, {10, 20}},
      {{{Move, {15, 25}}}, Moved, {15, 25}},
      {{}, Stationary, {15, 25}},
      {{{Up, {15, 25}}}, Ended, {15, 25}},
      {{}, std::nullopt}}},
    {"press and release in one frame still shows both phases",
     {{{{Down, {10, 20}}, {Up, {10, 20}}}, Began, {10, 20}}, {{}, Ended, {10, 20}}, {{}, std::nullopt}}},
    {"a move in the frame of the press keeps began at the new place",
     {{{{Down, {10, 20}}, {Move, {30, 40}}}, Began, {30, 40}}, {{}, Stationary, {30, 40}}}},
    {"several moves in one frame end where the last one went",
     {{{{Down, {0, 0}}}, Began, {0, 0}}, {{{Move, {5, 5}}, {Move, {9, 1}}}, Moved, {9, 1}}}},
    {"release and press again in one frame: the new touch begins next frame",
     {{{{Down, {10, 20}}}, Began, {10, 20}},
      {{{Up, {11, 20}}, {Down, {50, 60}}}, Ended, {11, 20}},
      {{}, Began, {50, 60}},
      {{}, Stationary, {50, 60}}}},
    {"press, release, press in one frame plays out over three frames",
     {{{{Down, {1, 1}}, {Up, {2, 2}}, {Down, {3, 3}}}, Began, {1, 1}},
      {{}, Ended, {2, 2}},
      {{}, Began, {3, 3}}}},
    {"cancel ends the touch as canceled",
     {{{{Down, {10, 20}}}, Began, {10, 20}}, {{{Cancel, {10, 20}}}, Canceled, {10, 20}}, {{}, std::nullopt}}},
    {"moving without a press makes no touch", {{{{Move, {10, 20}}}, std::nullopt}, {{{Up, {10, 20}}}, std::nullopt}}},
    {"a second release is ignored",
     {{{{Down, {10, 20}}}, Began, {10, 20}}, {{{Up, {10, 20}}, {Up, {90, 90}}}, Ended, {10, 20}}, {{}, std::nullopt}}},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside PhaseCase.
// Without it a failure would print the case as raw bytes.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

// InputTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class TouchPhases : public InputTest, public ::testing::WithParamInterface<PhaseCase> {};

}  // namespace

TEST_P(TouchPhases, FollowTheEventsFrameByFrame) {
    const PhaseCase& c = GetParam();
    for (size_t f = 0; f < c.frames.size(); ++f) {
        const FrameStep& step = c.frames[f];
        // One source id for all events makes them the same finger.
        for (const auto& e : step.events) Input::PushPointer(7, e.action, e.pixels);
        Frames(1);
        std::optional<TouchPhase> got;
        if (Input::touchCount() > 0) got = Input::GetTouch(0).phase;
        // The std::string makes this compare text; two char pointers would be compared by address.
        // It is an ASSERT because after a mismatch the later frames would only repeat the failure.
        ASSERT_EQ(PhaseName(got), std::string(PhaseName(step.phase))) << c.name << ", frame " << f;
        if (!got) continue;
        EXPECT_EQ(Input::GetTouch(0).position, step.position) << c.name << ", frame " << f;
        EXPECT_EQ(Input::GetTouch(0).viewportPosition, step.position / glm::vec2(100, 200)) << c.name;
    }
}

// Tests are named by index, because the case names hold spaces and commas, which GoogleTest does
// not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Input, TouchPhases, ::testing::ValuesIn(phaseCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InputTest, TouchDeltaIsTheMovementSinceLastFrame) {
    Input::PushPointer(3, Down, {10, 10});
    Frames(1);
    Input::PushPointer(3, Move, {14, 10});
    Input::PushPointer(3, Move, {20, 13});
    Frames(1);
    // Both moves count: from (10, 10) to (20, 13), not just the last step of (6, 3).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, 3));
    EXPECT_EQ(Input::GetTouch(0).startPosition, glm::vec2(10, 10));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));
}

TEST_F(InputTest, FingersTakeTheSmallestFreeIdAndKeepTheirOrder) {
    Input::PushPointer(100, Down, {1, 1});
    Input::PushPointer(200, Down, {2, 2});
    Input::PushPointer(300, Down, {3, 3});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 3);
    Input::PushPointer(100, Up, {1, 1});
    Frames(1);
    // The first frame still lists the touch as ended; the second removes it.
    Frames(1);  // the ended touch is gone now
    ASSERT_EQ(Input::touchCount(), 2);
    // The remaining touches move up in the list but keep their ids, so an index must not be used
    // to follow a finger across frames.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(2, 2));
    Input::PushPointer(400, Down, {4, 4});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 3);
    // Id 0 is free again, yet the new touch goes to the end of the list.
    EXPECT_EQ(Input::GetTouch(2).fingerId, 0);  // the freed id comes back
    EXPECT_EQ(Input::GetTouch(2).position, glm::vec2(4, 4));
}

TEST_F(InputTest, MoreFingersThanTheLimitAreDroppedWithTheirEvents) {
    for (int i = 0; i < Input::maxTouches + 2; ++i) Input::PushPointer(i, Down, {float(i), 0});
    Frames(1);
    EXPECT_EQ(Input::touchCount(), Input::maxTouches);
    Input::PushPointer(Input::maxTouches + 1, Up, {0, 0});  // never became a touch
    Frames(1);
    // A release matched to the wrong touch would show up here as an ended phase.
    for (int i = 0; i < Input::touchCount(); ++i) EXPECT_EQ(Input::GetTouch(i).phase, Stationary);
}

TEST_F(InputTest, MouseIsTheFirstTouchWhileItsButtonIsHeld) {
    Input::PushPointer(Input::mouseSource, Move, {30, 40});
    Frames(1);
    // Hovering moves the mouse position without making a touch.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
    EXPECT_FALSE(Input::GetMouseButton());

    Input::PushPointer(Input::mouseSource, Down, {30, 40});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, Began);
    EXPECT_EQ(Input::GetTouch(0).viewportPosition, glm::vec2(0.3f, 0.2f));
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButton());

    Input::PushPointer(Input::mouseSource, Move, {50, 60});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, Moved);
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), glm::vec2(50, 60));

    Input::PushPointer(Input::mouseSource, Up, {50, 60});
    Frames(1);
    // The up edge shows in the release frame, when the button already reads as not held.
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::GetMouseButton());
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp());
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ScriptFractionsStartAtTheTopLeftAndDriveTheMouse) {
    Input::InjectPointer(Down, 0.25f, 0.1f);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // The fraction counts down from the top while pixels count up: x = 0.25 * 100 = 25, y = (1 -
    // 0.1) * 200 = 180.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(25, 180));
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), glm::vec2(25, 180));
}

TEST_F(InputTest, ViewportFollowsTheScreenSize) {
    // The conversions use the size at the time of the call, with no frame needed: 100 / 400 = 0.25
    // and 600 / 800 = 0.75.
    Screen::Set(400, 800);
    EXPECT_EQ(Input::PixelsToViewport({100, 600}), glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(Input::ViewportToPixels({0.25f, 0.75f}), glm::vec2(100, 600));
}

namespace {
struct KeyStep {
    std::vector<bool> events;  // true: down, false: up
    // Expected state after the frame; the press frame has both held and down set.
    bool held, down, up;
};
struct KeyCase {
    std::string name;
    std::vector<KeyStep> frames;
};
// A release that follows a press in the same frame waits one frame, so the key counts as held for
// the first frame. The reverse pair shows the up edge first and the new press a frame later. An
// event that does not change the key's state makes no edge.
const std::vector<KeyCase> keyCases = {
    {"press and release",
     {{{true}, true, true, false}, {{}, true, false, false}, {{false}, false, false, true}, {{}, false, false, false}}},
    {"press and release in one frame", {{{true, false}, true, true, false}, {{}, false, false, true}, {{}, false, false, false}}},
    {"release and press again in one frame",
     {{{true}, true, true, false}, {{false, true}, false, false, true}, {{}, true, true, false}}},
    {"a repeated press is no new edge", {{{true}, true, true, false}, {{true}, true, false, false}}},
    {"a release without a press is ignored", {{{false}, false, false, false}}},
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
class KeyEdges : public InputTest, public ::testing::WithParamInterface<KeyCase> {};
}  // namespace

TEST_P(KeyEdges, AreSeenForOneFrameEach) {
    const KeyCase& c = GetParam();
    for (size_t f = 0; f < c.frames.size(); ++f) {
        for (bool d : c.frames[f].events) Input::PushKey(Key::Space, d);
        Frames(1);
        EXPECT_EQ(Input::GetKey(Key::Space), c.frames[f].held) << c.name << ", frame " << f;
        EXPECT_EQ(Input::GetKeyDown(Key::Space), c.frames[f].down) << c.name << ", frame " << f;
        EXPECT_EQ(Input::GetKeyUp(Key::Space), c.frames[f].up) << c.name << ", frame " << f;
        EXPECT_FALSE(Input::GetKey(Key::Return)) << "other keys stay up";
    }
}

INSTANTIATE_TEST_SUITE_P(Input, KeyEdges, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InputTest, KeyNamesAreCaseInsensitiveWithAliases) {
    struct {
        const char* name;
        Key key;
    } cases[] = {{"space", Key::Space}, {"F11", Key::F11}, {"f1", Key::F1},       {"Enter", Key::Return},
                 {"esc", Key::Escape},  {"a", Key::A},     {"0", Key::Num0},      {"LEFT", Key::Left},
                 {"", Key::None},       {"Spacebar", Key::None}, {"None", Key::None}};
    // A name has to match as a whole: "Spacebar" is not taken for "space" but gives Key::None.
    for (const auto& c : cases) EXPECT_EQ(Input::KeyFromName(c.name), c.key) << c.name;
    EXPECT_EQ(Input::KeyName(Key::Backspace), "Backspace");
    EXPECT_EQ(Input::KeyFromName(Input::KeyName(Key::Z)), Key::Z);
}

TEST_F(InputTest, OutOfRangeKeysReadAsUpAndAreNotQueued) {
    Input::PushKey(Key::Count, true);
    Input::PushKey(Key::None, true);
    Frames(1);
    // Read after a frame, when a queued press would show as held.
    EXPECT_FALSE(Input::GetKey(Key::Count));
    EXPECT_FALSE(Input::GetKeyDown(Key::None));
}

TEST_F(InputTest, HorizontalAxisAddsKeysAndStickWithinOne) {
    Input::PushAxis(GamepadAxis::LeftX, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::HorizontalAxis(), 0.5f);
    Input::PushKey(Key::D, true);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::HorizontalAxis(), 1.0f);
    Input::PushKey(Key::Left, true);
    Frames(1);
    // D is still down, so the sum is 1 - 1 + 0.5. The limit applies to the whole sum: cutting D
    // plus stick to 1 first would give 0 here.
    EXPECT_FLOAT_EQ(Input::HorizontalAxis(), 0.5f);  // left and right cancel, the stick stays
    Input::PushAxis(GamepadAxis::LeftX, -7.0f);
    // NaN compares false with both limits, so a plain clamp would let it through; it has to read
    // as a centred stick.
    Input::PushAxis(GamepadAxis::RightY, std::nanf(""));
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis(GamepadAxis::LeftX), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis(GamepadAxis::RightY), 0.0f);
}

TEST_F(InputTest, CancelAllEndsTouchesReleasesKeysAndCentresSticks) {
    Input::PushPointer(5, Down, {10, 10});
    Input::PushPointer(Input::mouseSource, Down, {20, 20});
    Input::PushKey(Key::A, true);
    Input::PushAxis(GamepadAxis::LeftX, 0.8f);
    Frames(1);
    // This release is ahead of the cancel in the queue, so the finger ends normally; the mouse has
    // no release and is canceled.
    Input::PushPointer(5, Up, {10, 10});  // came before the focus went
    Input::PushCancelAll();
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, Canceled);
    EXPECT_TRUE(Input::GetKeyUp(Key::A));
    EXPECT_FALSE(Input::GetKey(Key::A));
    EXPECT_EQ(Input::GetAxis(GamepadAxis::LeftX), 0.0f);
    EXPECT_EQ(Input::HorizontalAxis(), 0.0f);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, CancelInTheFrameOfThePressStillCancels) {
    Input::PushPointer(Input::mouseSource, Down, {20, 20});
    // Unlike a release, a cancel does not wait for began to be shown: the touch first appears as
    // canceled.
    Input::PushCancelAll();
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, Canceled);
    // The touch is gone by now, so this late release finds nothing to end.
    Input::PushPointer(Input::mouseSource, Up, {20, 20});  // the release after focus came back
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

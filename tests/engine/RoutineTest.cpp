/*
 * Checks when coroutine routines start, resume and stop relative to the engine's frame callbacks.
 * Routines and the Host component append to one shared trace, and the tests compare the order of
 * its entries or count how often a routine ran. StartRoutine runs the first part at once on an
 * active object; after that, the frame loop resumes the routine at the point its wait asks for.
 * The fixture gives each test a host that has already been through one frame, and an empty trace.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Routine.h"

using namespace engine;

namespace {
std::vector<std::string> trace;

class Host : public ComponentT<Host> {
    BEATROLL_COMPONENT(Host)
    void Update() override { trace.push_back("Update"); }
    void FixedUpdate() override { trace.push_back("FixedUpdate"); }
    void LateUpdate() override { trace.push_back("LateUpdate"); }
};

// The name is taken by value so that the coroutine keeps its own copy; a reference to the caller's
// temporary would dangle after the first wait.
Routine Steps(std::string name) {
    trace.push_back(name + ":0");
    co_await WaitFrame{};
    trace.push_back(name + ":1");
    co_await WaitFrame{};
    trace.push_back(name + ":2");
}

Routine Timed(float seconds, int* framesSeen) {
    int start = Time::frameCount;
    co_await WaitSeconds{seconds};
    *framesSeen = Time::frameCount - start;
}

Routine RealTimed(float seconds, bool* done) {
    co_await WaitRealSeconds{seconds};
    *done = true;
}

Routine Fixed() {
    co_await WaitFixedStep{};
    trace.push_back("afterFixed");
}

Routine Outer(Component* on) {
    trace.push_back("outer:start");
    co_await on->StartRoutine(Steps("inner"));
    trace.push_back("outer:end");
}

Routine WaitsFor(RoutineRef other) {
    co_await other;
    trace.push_back("waiter:resumed");
}

Routine Forever(int* ticks) {
    for (;;) {
        // Counted before the wait, so the start itself gives 1 and two further frames make it 3.
        ++*ticks;
        co_await WaitFrame{};
    }
}

Routine StopsItself(Component* self, int* after) {
    self->StopAllRoutines();
    ++*after;  // the running part finishes up to its next wait
    co_await WaitFrame{};
    ++*after;
}

struct Starter : ComponentT<Starter> {
    BEATROLL_COMPONENT(Starter)
    int started = -1;
    void Update() override {
        // Starts the routine once only; a new one in each Update would add more "u" entries and
        // spoil the counts.
        if (started < 0) {
            started = Time::frameCount;
            StartRoutine(Steps("u"));
        }
    }
};

class Coroutines : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The trace outlives a single test, so entries of the previous one go first; the second
        // clear drops those of the warm-up frame.
        trace.clear();
        host = GameObject::Create("host")->AddComponent<Host>();
        Frames(1);
        trace.clear();
    }
    Host* host = nullptr;
};
}  // namespace

TEST_F(Coroutines, FirstPartRunsAtOnceThenOnePartPerFrameAfterUpdate) {
    host->StartRoutine(Steps("r"));
    EXPECT_EQ(trace, (std::vector<std::string>{"r:0"}));
    trace.clear();
    FrameLoop::Frame(1.0f / 60.0f);
    FrameLoop::Frame(1.0f / 60.0f);
    std::vector<std::string> noFixed;
    // The number of physics steps in a frame depends on accumulated time, so their entries are
    // left out of the exact comparison.
    for (auto& s : trace)
        if (s != "FixedUpdate") noFixed.push_back(s);
    EXPECT_EQ(noFixed, (std::vector<std::string>{"Update", "r:1", "LateUpdate", "Update", "r:2", "LateUpdate"}));
}

TEST_F(Coroutines, WaitFrameStartedInUpdateResumesNextFrame) {
    GameObject::Create("s")->AddComponent<Starter>();
    Frames(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "u:1"), 0) << "resumed in the frame it was started";
    Frames(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "u:1"), 1);
}

TEST_F(Coroutines, WaitSecondsFollowsGameTimeAndWaitRealSecondsDoesNot) {
    int frames = -1;
    host->StartRoutine(Timed(0.5f, &frames));
    // Half a second takes 30 frames here, so after 29 the result must still be untouched.
    Frames(29);
    EXPECT_EQ(frames, -1);
    Frames(1);
    EXPECT_EQ(frames, 29);  // resumed inside the 30th frame, before that frame is counted

    Time::timeScale = 0.0f;
    int frozen = -1;
    bool real = false;
    host->StartRoutine(Timed(0.1f, &frozen));
    host->StartRoutine(RealTimed(0.1f, &real));
    // Twelve frames are twice what 0.1 s needs, so only the stopped game clock can hold the first
    // routine back.
    Frames(12);
    EXPECT_EQ(frozen, -1) << "game-time waits must not advance while frozen";
    EXPECT_TRUE(real);
}

TEST_F(Coroutines, WaitFixedStepResumesAfterThePhysicsStep) {
    host->StartRoutine(Fixed());
    FrameLoop::Frame(0.02f);
    auto fixed = std::find(trace.begin(), trace.end(), "FixedUpdate");
    auto after = std::find(trace.begin(), trace.end(), "afterFixed");
    auto update = std::find(trace.begin(), trace.end(), "Update");
    // Needed before the order checks: a missing entry would be end(), which lies after every found
    // position.
    ASSERT_NE(after, trace.end());
    EXPECT_LT(fixed, after);
    EXPECT_LT(after, update);
}

TEST_F(Coroutines, AwaitingARoutineResumesWhenItEnds) {
    host->StartRoutine(Outer(host));
    // The inner routine has two waits, so it ends in the second frame, and the outer one must
    // resume within that same frame.
    Frames(2);
    std::vector<std::string> mine;
    for (auto& s : trace)
        if (s.find(':') != std::string::npos) mine.push_back(s);
    EXPECT_EQ(mine, (std::vector<std::string>{"outer:start", "inner:0", "inner:1", "inner:2", "outer:end"}));
}

TEST_F(Coroutines, StopAllEndsRoutinesAndWakesWaitersNextFrame) {
    int ticks = 0;
    RoutineRef forever = host->StartRoutine(Forever(&ticks));
    // The waiter lives on another object because StopAllRoutines on the host would otherwise stop
    // it too.
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    other->StartRoutine(WaitsFor(forever));
    Frames(2);
    EXPECT_EQ(ticks, 3);
    host->StopAllRoutines();
    EXPECT_FALSE(forever.IsRunning());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "waiter:resumed"), 0) << "stop must not run other routines inside it";
    Frames(1);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "waiter:resumed"), 1);
}

TEST_F(Coroutines, StoppingFromInsideFinishesTheCurrentPartOnly) {
    int after = 0;
    host->StartRoutine(StopsItself(host, &after));
    Frames(2);
    // The increment after the stop still runs, but the one behind the wait does not.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(engine::Routines::ActiveCount(), 0u);
}

TEST_F(Coroutines, DeactivationStopsButDisablingDoesNot) {
    int ticks = 0;
    host->StartRoutine(Forever(&ticks));
    host->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(ticks, 3) << "a disabled component's routines go on";
    host->gameObject()->SetActive(false);
    Frames(2);
    EXPECT_EQ(ticks, 3);
    host->gameObject()->SetActive(true);
    Frames(2);
    EXPECT_EQ(ticks, 3) << "re-activation does not restart stopped routines";
}

TEST_F(Coroutines, DestroyingTheObjectStopsItsRoutines) {
    int ticks = 0;
    RoutineRef r = host->StartRoutine(Forever(&ticks));
    Destroy(host->gameObject());
    Frames(3);
    EXPECT_FALSE(r.IsRunning());
    // Only the part run by StartRoutine counted; the frames after Destroy must not resume it.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(engine::Routines::ActiveCount(), 0u);
}

TEST_F(Coroutines, RoutineOnInactiveObjectDoesNotStart) {
    host->gameObject()->SetActive(false);
    int ticks = 0;
    RoutineRef r = host->StartRoutine(Forever(&ticks));
    // Not even the first part runs, although StartRoutine still returns a reference that can be
    // asked.
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(r.IsRunning());
}

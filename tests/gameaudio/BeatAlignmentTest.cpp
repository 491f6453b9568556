// The ball passes each obstacle on the beat clock's grid: the beat meter's pass moments, in
// game time from the clock's zero, fall on every second beat, whichever point of the 50 Hz
// physics steps the run's start falls on and whether the tap comes in the frame's input.
#include <cmath>
#include <string>

#include "core/GameFixture.h"
#include "engine/core/Perf.h"
#include "engine/core/Subsystem.h"

using namespace gametest;

namespace {

// Starts the run from the frame's input, as a tap does.
struct TapInInput : engine::Subsystem {
    bool armed = false;
    void BeginFrame() override {
        if (!armed) return;
        armed = false;
        std::string why;
        EXPECT_TRUE(game::GameScene::StartRun(why)) << why;
        if (game::Player::instance)  // the ball passes through the obstacles
            if (auto* collider = game::Player::instance->coll.Get()) collider->SetEnabled(false);
    }
};

class BeatAlignment : public GameTest {
protected:
    void TearDown() override {
        engine::Perf::Reset();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(BeatAlignment, ObstaclePassesFallOnTheClocksBeats) {
    struct Case {
        int bpm;
        int framesBefore;  // frames after the scene's first: the steps' lag behind the frame's time
        bool inInput;
    };
    std::vector<Case> cases;
    for (int frames = 0; frames < 6; ++frames)  // 60 Hz frames against 50 Hz steps: six phases
        for (bool inInput : {false, true}) cases.push_back({120, frames, inInput});
    for (int frames = 0; frames < 6; ++frames) cases.push_back({100, frames, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, start after " << c.framesBefore << " frames"
                                        << (c.inInput ? ", in the frame's input" : ", between frames"));
        engine::FrameLoop::Reset();
        engine::Perf::Reset();
        game::ServiceSetup::InstallForTests();
        // Built in steps: GCC 12 misreads a one-element list of songs here as a bad delete.
        std::vector<game::Song> songs;
        songs.push_back(TestSong("click", c.bpm, 40.0f, 1));
        StartScene(std::move(songs));
        Frames(c.framesBefore);
        engine::Perf::Enable();
        TapInInput tap;
        if (c.inInput) {
            engine::FrameLoop::Add(&tap);
            tap.armed = true;
            Frames(1);
            engine::FrameLoop::Remove(&tap);
        } else {
            StartRunIgnoringObstacles();
            Frames(1);
        }
        ASSERT_TRUE(M().isPlaying);
        // Game time at which the clock stood at 0 (the multiplier is 1 within the song).
        const double zero = engine::Time::time - A().currTimeWaiting;
        RunClockTo(14.0f);

        const double spb = 1.0 / A().beat;
        const nlohmann::json report = engine::Perf::Report();
        ASSERT_TRUE(report["marks"].contains("pass"));
        const auto& events = report["marks"]["pass"]["events"];
        const auto slots = static_cast<size_t>(14.0 / (2.0 * spb));  // one every second beat
        EXPECT_GE(events.size() * 2, slots) << "most slots hold an obstacle, the rest coins and gems";
        long previous = 0;
        for (const auto& e : events) {
            const double clock = e[1].get<double>() - zero;
            const long beat = std::lround(clock / spb);
            EXPECT_NEAR(clock, beat * spb, 0.001) << "obstacle on beat " << beat;
            EXPECT_EQ(beat % 2, 0) << "obstacles stand on every second beat";
            EXPECT_GT(beat, previous) << "each obstacle is passed once";
            previous = beat;
        }
        engine::Perf::Reset();
    }
}

// The sped-up loops: the multiplier ramps between loops while the ball rolls on, and each loop's
// music starts where the clock stands; the ball must come to every obstacle on that loop's
// beats however long the frames are (a slow machine draws 20–40 ms frames).
TEST_F(BeatAlignment, EndlessLoopPassesFallOnTheClocksBeatsAtAnyFrameTime) {
    for (float frame : {1.0f / 60.0f, 1.0f / 25.0f, 1.0f / 12.0f}) {
        SCOPED_TRACE(testing::Message() << "frames of " << frame * 1e3f << " ms");
        engine::FrameLoop::Reset();
        engine::Perf::Reset();
        game::ServiceSetup::InstallForTests();
        Store().SetInt("songEnded-1", 1);  // won before: the song loops on, faster each time
        std::vector<game::Song> songs;
        songs.push_back(TestSong("click", 120, 16.2f, 0));
        StartScene(std::move(songs));
        engine::Perf::Enable();
        StartRunIgnoringObstacles();
        // Each loop's zero in engine time and its multiplier, taken at the frame the clock wraps.
        struct Loop {
            double zero;
            float multiplier;
        };
        std::vector<Loop> loops{{engine::Time::time - A().currTimeWaiting, 1.0f}};
        float last = A().currTimeWaiting;
        for (int i = 0; i < 100000 && loops.size() < 5 && M().isPlaying; ++i) {
            Frames(1, frame);
            if (A().currTimeWaiting < last)
                loops.push_back({engine::Time::time - A().currTimeWaiting / T().TimeMultiplier(), T().TimeMultiplier()});
            last = A().currTimeWaiting;
        }
        ASSERT_EQ(loops.size(), 5u) << "four loop starts";
        RunClockTo(12.0f);
        const double spb = 1.0 / A().beat;
        const nlohmann::json report = engine::Perf::Report();
        ASSERT_TRUE(report["marks"].contains("pass"));
        int checked = 0;
        for (const auto& e : report["marks"]["pass"]["events"]) {
            const double at = e[1].get<double>();
            // A loop's first obstacle may be passed a hair before the frame that wraps the clock.
            size_t n = 0;
            while (n + 1 < loops.size() && loops[n + 1].zero <= at + 0.5 * spb) ++n;
            const double clock = (at - loops[n].zero) * loops[n].multiplier;  // clip seconds into the loop
            const double beat = std::round(clock / spb) * spb;
            // Off the beat by this much of engine time, as a listener hears it.
            EXPECT_NEAR((clock - beat) / loops[n].multiplier, 0.0, 0.001) << "loop " << n << ", beat " << beat / spb;
            if (n > 0) ++checked;
        }
        EXPECT_GT(checked, 0) << "passes in the sped-up loops";
        engine::Perf::Reset();
    }
}

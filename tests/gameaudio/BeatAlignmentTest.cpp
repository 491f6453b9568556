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

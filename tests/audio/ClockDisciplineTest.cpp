// The frame clock's discipline on simulated sound devices: a device a few percent off the wall
// clock that reports its frames in jittery callbacks, and a music voice heard on its clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/audio/ClockDiscipline.h"
#include "engine/audio/DeviceClock.h"

namespace {

using engine::ClockDiscipline;
using engine::DeviceClock;

constexpr double rate = 48000.0;
constexpr int buffer = 512;

// A device taking `buffer` frames per callback at `speed` × its nominal rate, each callback
// reported up to `jitter` / 2 seconds off its true line.
struct SimDevice {
    double speed = 1.0;
    double jitter = 0.002;
    std::mt19937 random{7};
    DeviceClock clock;
    int64_t frames = 0;
    double nextCallback = 0.0;

    void RunTo(double wall) {
        std::uniform_real_distribution<double> late(-0.5 * jitter, 0.5 * jitter);
        while (nextCallback <= wall) {
            frames += buffer;
            const double at = static_cast<double>(frames) / (rate * speed) + late(random);
            clock.Add(frames, static_cast<int64_t>(std::llround(at * 1e9)));
            nextCallback = static_cast<double>(frames + buffer) / (rate * speed);
        }
    }
    double TrueFrames(double wall) const { return wall * rate * speed; }
};

// The frame loop: frames of about 1/60 s (a little jitter of their own), the engine clock summed
// from the steered frame times.
struct Sim {
    SimDevice device;
    ClockDiscipline pll;
    std::mt19937 random{11};
    double wall = 0.0;
    double engine = 0.0;
    double songStartFrames = 0.0;  // device frames at which the heard song stood at 0
    double songAt = 0.0;           // the song's position at songStartFrames
    double seatOffset = 0.0;       // song minus engine time when in phase, as the game meant it
    bool playing = false;
    double worstSlew = 0.0;

    double TrueSong(double w) const { return songAt + (device.TrueFrames(w) - songStartFrames) / rate; }
    double MeasuredSong(double w) const {
        return songAt + (device.clock.FramesAt(static_cast<int64_t>(std::llround(w * 1e9))) - songStartFrames) / rate;
    }
    // The song starts (or jumps) at the coming frame at position `at`, as the game means it.
    void StartSong(double at, bool announced = true) {
        songAt = at;
        songStartFrames = device.TrueFrames(wall);
        playing = true;
        if (!announced) return;
        pll.Seat(engine, at);
        seatOffset = at - engine;
    }
    // Engine ahead of what is heard, in seconds.
    double Error() const { return playing ? engine + seatOffset - TrueSong(wall) : 0.0; }

    void Run(double seconds, const std::function<void(Sim&)>& each = nullptr) {
        std::uniform_real_distribution<double> frame(1.0 / 60.0 - 0.001, 1.0 / 60.0 + 0.001);
        const double end = wall + seconds;
        while (wall < end) {
            const double dt = frame(random);
            wall += dt;
            device.RunTo(wall);
            if (!pll.referenced()) pll.SetFreeRate(device.clock.FramesPerSecond() / rate);
            const double before = pll.rate();
            double ref = playing ? MeasuredSong(wall) : 0.0;
            engine += pll.Frame(engine, dt, 1.0, playing ? &ref : nullptr);
            if (pll.referenced()) worstSlew = std::max(worstSlew, std::fabs(pll.rate() - before) / dt);
            if (each) each(*this);
        }
    }
};

class ClockDisciplineDevice : public ::testing::TestWithParam<double> {};

// The song starts a second after the device opened (the menus); the engine follows the device.
TEST_P(ClockDisciplineDevice, LocksWithinTwoSecondsAndSlewsAtMostOnePercentPerSecond) {
    Sim sim;
    sim.device.speed = GetParam();
    sim.Run(1.0);
    sim.StartSong(0.0);
    sim.Run(2.0);
    double worst = 0.0;
    sim.Run(30.0, [&](Sim& s) { worst = std::max(worst, std::fabs(s.Error())); });
    EXPECT_LT(worst, 0.002);
    EXPECT_LE(sim.worstSlew, ClockDiscipline::maxSlewPerSecond + 1e-9);
    EXPECT_NEAR(sim.pll.rate(), GetParam(), 0.002);
    EXPECT_EQ(sim.pll.reseats(), 0);
}

// A song that starts a few milliseconds off where the game meant it (a frame's work between the
// frame's moment and the start) is pulled in within the same two seconds.
TEST_P(ClockDisciplineDevice, PullsInAStartOffsetOfAFewMilliseconds) {
    for (double startError : {0.004, -0.004}) {
        SCOPED_TRACE(startError);
        Sim sim;
        sim.device.speed = GetParam();
        sim.Run(1.0);
        sim.StartSong(0.0);
        sim.songAt = startError;  // heard that far off where the game meant it
        sim.Run(2.0);
        double worst = 0.0;
        sim.Run(10.0, [&](Sim& s) { worst = std::max(worst, std::fabs(s.Error())); });
        EXPECT_LT(worst, 0.002);
        EXPECT_LE(sim.worstSlew, ClockDiscipline::maxSlewPerSecond + 1e-9);
    }
}

// The pause between endless loops, a delayed start and a pause: no reference, the rate holds.
TEST_P(ClockDisciplineDevice, HoldsItsRateWhileTheReferenceIsAbsent) {
    Sim sim;
    sim.device.speed = GetParam();
    sim.Run(1.0);
    sim.StartSong(0.0);
    sim.Run(20.0);
    const double locked = sim.pll.rate();
    sim.playing = false;
    sim.Run(5.0, [&](Sim& s) { EXPECT_EQ(s.pll.rate(), locked); });
    // The next loop starts where the game's clock stands and is in phase at once.
    sim.StartSong(0.0);
    double worst = 0.0;
    sim.Run(10.0, [&](Sim& s) { worst = std::max(worst, std::fabs(s.Error())); });
    EXPECT_LT(worst, 0.002);
}

// A rewind (the revive) or a loop start that the caller announces moves the phase at once; one
// it does not announce re-seats past the threshold instead of slewing through it.
TEST_P(ClockDisciplineDevice, RelocksAfterAJumpByReseatingThePhase) {
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        Sim sim;
        sim.device.speed = GetParam();
        sim.Run(1.0);
        sim.StartSong(0.0);
        sim.Run(10.0);
        sim.StartSong(sim.TrueSong(sim.wall) - 3.0, announced);
        const double rateBefore = sim.pll.rate();
        sim.Run(0.2);
        EXPECT_NEAR(sim.pll.rate(), rateBefore, 0.003);
        sim.Run(1.8);
        double worst = 0.0;
        sim.Run(10.0, [&](Sim& s) { worst = std::max(worst, std::fabs(s.Error())); });
        EXPECT_LE(sim.worstSlew, ClockDiscipline::maxSlewPerSecond + 1e-9);
        EXPECT_EQ(sim.pll.reseats(), announced ? 0 : 1);
        if (announced) {
            EXPECT_LT(worst, 0.002);
        }
    }
}

// A frame that took longer than the frame loop allows (a stall) leaves the engine behind the
// music; the time is taken back in the next frame, not over seconds of slewing.
TEST_P(ClockDisciplineDevice, TakesBackTheTimeAStallLost) {
    Sim sim;
    sim.device.speed = GetParam();
    sim.Run(1.0);
    sim.StartSong(0.0);
    sim.Run(10.0);
    const double rate = sim.pll.rate();
    sim.wall += 0.6;  // 0.6 s go by, of which the frame loop counts a third of a second
    sim.device.RunTo(sim.wall);
    sim.engine += 1.0 / 3.0;
    EXPECT_LT(sim.Error(), -0.2);
    sim.Run(1.0 / 30.0);
    EXPECT_LT(std::fabs(sim.Error()), 0.002);
    EXPECT_NEAR(sim.pll.rate(), rate, 0.001);
    EXPECT_EQ(sim.pll.reseats(), 1);
}

// SDL's disk device sleeps whole milliseconds per buffer, so its rate swings by percents within
// a second as the machine's load changes: faster than a rate allowed 1 %/s can follow (31-45 ms
// behind or ahead for 3 %). The phase stays within 6 ms, and the rate still slews at most 1 %/s.
TEST(ClockDiscipline, StaysInPhaseWithADeviceWhoseRateSwingsWithinASecond) {
    struct Case {
        double swing;    // rate change of the device
        double seconds;  // over this long
    };
    for (const Case c : {Case{0.03, 0.0}, Case{-0.03, 0.0}, Case{0.03, 1.0}, Case{-0.03, 1.0}, Case{0.02, 0.5}}) {
        SCOPED_TRACE(c.swing);
        SCOPED_TRACE(c.seconds);
        ClockDiscipline pll;
        DeviceClock clock;
        std::mt19937 random{3};
        std::uniform_real_distribution<double> frame(1.0 / 60.0 - 0.001, 1.0 / 60.0 + 0.001);
        auto speed = [&](double w) {
            const double into = c.seconds > 0.0 ? std::clamp((w - 10.0) / c.seconds, 0.0, 1.0) : (w >= 10.0 ? 1.0 : 0.0);
            return 1.02 + c.swing * into;
        };
        double wall = 0.0, engine = 0.0, heard = 0.0, offset = 0.0, worst = 0.0, worstSlew = 0.0;
        int64_t taken = 0;
        bool seated = false;
        while (wall < 20.0) {
            const double dt = frame(random);
            // The device's true frames by 0.1 ms steps; a callback each time it has taken a buffer.
            for (double w = wall; w < wall + dt; w += 1e-4) {
                heard += rate * speed(w) * 1e-4;
                if (heard >= static_cast<double>(taken + buffer)) {
                    taken += buffer;
                    clock.Add(taken, static_cast<int64_t>(std::llround(w * 1e9)));
                }
            }
            wall += dt;
            if (!seated && wall >= 1.0) {
                pll.SetFreeRate(clock.FramesPerSecond() / rate);
                pll.Seat(engine, heard / rate);
                offset = heard / rate - engine;
                seated = true;
            }
            if (!seated) continue;
            const double before = pll.rate();
            const double reference = clock.FramesAt(static_cast<int64_t>(std::llround(wall * 1e9))) / rate;
            engine += pll.Frame(engine, dt, 1.0, &reference);
            worstSlew = std::max(worstSlew, std::fabs(pll.rate() - before) / dt);
            if (wall > 3.0) worst = std::max(worst, std::fabs(engine + offset - heard / rate));
        }
        EXPECT_LT(worst, 0.006);
        EXPECT_LE(worstSlew, ClockDiscipline::maxSlewPerSecond + 1e-9);
        EXPECT_EQ(pll.reseats(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockDisciplineDevice, ::testing::Values(0.95, 1.0, 1.05));

// The device's line through jittery callbacks: frames and rate between them.
TEST(DeviceClock, FitsTheDeviceLineThroughJitteryCallbacks) {
    for (double speed : {0.95, 1.0, 1.035}) {
        SCOPED_TRACE(speed);
        SimDevice d;
        d.speed = speed;
        d.RunTo(3.0);
        EXPECT_NEAR(d.clock.FramesPerSecond() / rate, speed, 0.002);
        // A jitter of up to 2 ms averages out to well under a millisecond on the line.
        for (double w : {2.5, 2.9, 3.0})
            EXPECT_NEAR(d.clock.FramesAt(static_cast<int64_t>(w * 1e9)), d.TrueFrames(w), 0.0005 * rate);
    }
    DeviceClock reopened;
    reopened.Add(100000, 5'000'000'000);
    reopened.Add(512, 6'000'000'000);  // a count that goes back starts a new line
    EXPECT_FALSE(reopened.Known());
    EXPECT_EQ(reopened.FramesAt(6'000'000'000), 512.0);
}

}  // namespace

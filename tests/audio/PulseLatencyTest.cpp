// The sound server's latency: readings taken at any moment between two device callbacks give
// one figure against the device's line, and a missing server leaves the game on its buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/audio/PulseLatency.h"

namespace {

using engine::PulseLatency;

TEST(PulseLatency, ReadingsBetweenCallbacksGiveOneLatency) {
    // A server that holds `total` frames from a write to its hearing: between two writes of a
    // 512-frame buffer its figure falls as the line goes on. Each case reads at other phases.
    struct Case {
        double total;
        std::vector<double> phases;  // 0 … 1 of a buffer after the write
        bool outlier;                // one reading taken across a write (off by a buffer)
    };
    const Case cases[] = {
        {720.0, {0.0, 0.25, 0.5, 0.75, 0.99}, false},
        {1536.0, {0.1, 0.9, 0.3}, false},
        {758.4, {0.05, 0.45, 0.65, 0.85, 0.15, 0.55}, true},
    };
    for (const Case& c : cases) {
        std::vector<PulseLatency::Reading> readings;
        for (double phase : c.phases) readings.push_back({phase * 512.0, c.total - phase * 512.0});
        if (c.outlier) readings.push_back({0.2 * 512.0, c.total + 0.8 * 512.0});
        EXPECT_NEAR(PulseLatency::OutputFrames(readings), c.total, 1e-9) << c.total;
    }
    EXPECT_EQ(PulseLatency::OutputFrames({}), 0.0);
}

TEST(PulseLatency, NoServerMeansNoReading) {
    // A server address where none listens: the probe says so (it neither hangs nor starts one).
    const auto dir = std::filesystem::temp_directory_path() / ("pulse-none-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old ? old : "";
    setenv("PULSE_SERVER", ("unix:" + (dir / "native").string()).c_str(), 1);
    {
        PulseLatency pulse;
        EXPECT_FALSE(pulse.Connect(2.0));
        double seconds = -1.0;
        EXPECT_FALSE(pulse.StreamLatency(seconds, 0.1));
        EXPECT_EQ(seconds, -1.0);
    }
    if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
    std::filesystem::remove_all(dir);
}

}  // namespace

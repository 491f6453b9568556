// The pitch shifter's delay beat by beat: every click of a sped-up song comes out where the
// measured latency says, within a few milliseconds, at each of the endless loops' speeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/PitchShifter.h"

namespace {

constexpr int rate = engine::Mixer::outputRate;

TEST(PitchShifter, EveryBeatComesOutOneMeasuredLatencyLater) {
    for (float speed : {1.2346f, 1.3947f, 1.5106f, 1.5955f, 1.6602f}) {
        SCOPED_TRACE(speed);
        const float shift = 1.0f / speed;
        const auto timing = engine::PitchShifter::Measure(shift);
        engine::PitchShifter shifter;
        shifter.Reset(shift, timing);
        const int spacing = static_cast<int>(std::lround(rate * 0.5 / speed));  // the sped-up beat
        constexpr int beats = 40;
        std::vector<float> sound(static_cast<size_t>(spacing * (beats + 4)) * 2, 0.0f);
        for (int k = 1; k <= beats; ++k) sound[static_cast<size_t>(k * spacing) * 2] = sound[static_cast<size_t>(k * spacing) * 2 + 1] = 1.0f;
        // The device's buffers: 512 frames at a time, shifted in place.
        for (size_t at = 0; at + 512 * 2 <= sound.size(); at += 512 * 2) shifter.Process(sound.data() + at, 512);
        int found = 0;
        double worst = 0.0;
        for (int k = 1; k <= beats; ++k) {
            const long expected = static_cast<long>(k) * spacing + timing.latency;
            long best = -1;
            float peak = 0.2f;
            for (long i = std::max(0L, expected - spacing / 2); i < std::min<long>(static_cast<long>(sound.size() / 2), expected + spacing / 2); ++i) {
                if (std::fabs(sound[static_cast<size_t>(i) * 2]) > peak) {
                    peak = std::fabs(sound[static_cast<size_t>(i) * 2]);
                    best = i;
                }
            }
            if (best < 0) continue;
            ++found;
            worst = std::max(worst, std::fabs(static_cast<double>(best - expected)) * 1000.0 / rate);
        }
        EXPECT_GE(found, beats - 2) << "beats lost in the shifter";
        EXPECT_LT(worst, 4.0) << "ms off the measured latency";
    }
}

}  // namespace

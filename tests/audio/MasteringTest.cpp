// Prepared music's loudness: the EBU R128 measurement against its reference tone, and the
// mastering chain's target, ceiling and limiter cap on material of different crest factors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/audio/Mastering.h"
#include "engine/audio/SampleStream.h"

using engine::AudioData;
using engine::Mastering;
using engine::MasteringSettings;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

AudioData Stereo(double seconds, auto&& sample) {
    AudioData a;
    a.frequency = kRate;
    a.channels = 2;
    const long long frames = static_cast<long long>(seconds * kRate);
    a.interleaved.resize(static_cast<size_t>(frames * 2));
    for (long long f = 0; f < frames; ++f) {
        const float s = static_cast<float>(sample(static_cast<double>(f) / kRate));
        a.interleaved[static_cast<size_t>(2 * f)] = s;
        a.interleaved[static_cast<size_t>(2 * f + 1)] = s;
    }
    return a;
}

// A beat: a decaying noise hit on every half second over a quiet chord, like rendered drums
// over pads (a crest factor far above a master's).
AudioData DrumsOverPads(double seconds, double hitLevel, double padLevel) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double filtered = 0.0;  // noise through a one-pole low-pass (~3 kHz), as a drum's body is
    return Stereo(seconds, [&](double t) {
        filtered += 0.35 * (noise(rng) - filtered);
        const double sinceHit = std::fmod(t, 0.5);
        const double hit = 2.5 * hitLevel * std::exp(-sinceHit * 40.0) * filtered;
        const double pad = padLevel * (std::sin(2 * kPi * 220 * t) + 0.5 * std::sin(2 * kPi * 277 * t));
        return hit + pad;
    });
}

}  // namespace

TEST(Mastering, MeasuresTheReferenceToneAsTheStandardDoes) {
    // A 1 kHz sine at -20 dBFS reads -23.01 LUFS in one channel, and so -20 in both.
    const AudioData tone = Stereo(10.0, [](double t) { return 0.1 * std::sin(2 * kPi * 1000 * t); });
    const auto l = Mastering::Measure(tone);
    EXPECT_NEAR(l.integratedLufs, -20.0, 0.1);
    EXPECT_NEAR(l.truePeakDbtp, -20.0, 0.1);
}

TEST(Mastering, BringsSongsToTheTargetUnderTheCeiling) {
    struct Case {
        const char* name;
        double hit, pad;
    };
    const Case cases[] = {{"quiet and spiky", 0.9, 0.02}, {"dense", 0.5, 0.2}, {"soft", 0.05, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioData song = DrumsOverPads(20.0, c.hit, c.pad);
        const MasteringSettings settings;
        const auto r = Mastering::Master(song, settings);
        ASSERT_TRUE(r.ok);
        const auto after = Mastering::Measure(song);
        EXPECT_LE(after.truePeakDbtp, settings.ceilingDbtp + 0.01);
        // On target, or as far under it as the record says, never above it.
        EXPECT_NEAR(after.integratedLufs, settings.targetLufs - r.shortfallLu, 0.15);
        EXPECT_LE(after.integratedLufs, settings.targetLufs + 0.3);
        EXPECT_NEAR(r.after.integratedLufs, after.integratedLufs, 0.01);
        EXPECT_LE(r.limitingDb, settings.maxLimitingDb + 0.01);
    }
}

TEST(Mastering, ASongThatWouldNeedMoreLimitingStaysQuieterAndSaysSo) {
    // One loud click in a near-silent minute: reaching -9 LUFS would take ~30 dB off the click.
    AudioData song = Stereo(60.0, [](double t) {
        const double click = (t > 30.0 && t < 30.001) ? 0.95 : 0.0;
        return click + 0.01 * std::sin(2 * kPi * 440 * t);
    });
    MasteringSettings settings;
    settings.compress = false;
    const auto r = Mastering::Master(song, settings);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.shortfallLu, 1.0);
    EXPECT_LE(r.limitingDb, settings.maxLimitingDb + 0.01);
    EXPECT_LE(Mastering::Measure(song).truePeakDbtp, settings.ceilingDbtp + 0.01);
}

TEST(Mastering, AShortEffectIsMeasuredByItsLoudestMoment) {
    // 100 ms of the -20 dBFS reference tone in 2 s of silence: its window holds a quarter of
    // the tone's energy (-6 dB); a long tone reads its own loudness.
    AudioData blip = Stereo(2.0, [](double t) { return t < 0.1 ? 0.1 * std::sin(2 * kPi * 1000 * t) : 0.0; });
    EXPECT_NEAR(Mastering::MaxMomentaryLufs(blip), -26.0, 0.3);
    AudioData tone = Stereo(3.0, [](double t) { return 0.1 * std::sin(2 * kPi * 1000 * t); });
    EXPECT_NEAR(Mastering::MaxMomentaryLufs(tone), -20.0, 0.1);
    EXPECT_LE(Mastering::MaxMomentaryLufs(AudioData{}), -69.0);
}

TEST(Mastering, SilenceIsLeftAlone) {
    AudioData silence = Stereo(5.0, [](double) { return 0.0; });
    const auto r = Mastering::Master(silence);
    EXPECT_FALSE(r.ok);
    for (float s : silence.interleaved) ASSERT_EQ(s, 0.0f);
    AudioData empty;
    EXPECT_FALSE(Mastering::Master(empty).ok);
}

// A streamed master of dense material: limiting lowers the integrated loudness, so the gain is
// found on limited trial passes over the source. The song meets the target, or, where the
// limiter takes its whole cap, stays under it by what the result records; never over the
// ceiling, never past the cap.
TEST(Mastering, AStreamedDenseMasterMeetsTheTargetOrItsCap) {
    struct Case {
        const char* name;
        double body;   // level of the dense body (saturated noise hits over a square-ish chord)
        double overs;  // level of the short bursts every 1.5 s
        double decay;  // seconds: the body's hits, four a second, die away this fast
        bool capBinds;
    };
    const Case cases[] = {
        {"saturated hits the limiter works through", 0.5, 0.0, 0.06, false},
        {"longer hits with a few high overs", 0.5, 0.3, 0.08, false},
        {"quiet body, overs needing more than the cap", 0.02, 0.98, 0.06, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        double filtered = 0.0;
        const AudioData song = Stereo(20.0, [&](double t) {
            filtered += 0.3 * (noise(rng) - filtered);
            const double square = std::tanh(4.0 * std::sin(2 * kPi * 110 * t)) + 0.6 * std::tanh(4.0 * std::sin(2 * kPi * 165 * t));
            const double over = std::fmod(t, 1.5) < 0.002 ? c.overs * std::sin(2 * kPi * 3000 * t) : 0.0;
            const double hit = std::tanh(6.0 * filtered) * std::exp(-std::fmod(t, 0.25) / c.decay);
            return c.body * (hit + 0.05 * square) + over;
        });
        const MasteringSettings settings{.compress = false};
        AudioData out;
        out.frequency = song.frequency;
        out.channels = song.channels;
        engine::MemorySampleStream source(song);
        engine::StreamMaster m(song.channels, song.frequency, Mastering::Measure(song), settings,
                               [&](const float* d, int64_t n) { out.interleaved.insert(out.interleaved.end(), d, d + n * song.channels); },
                               &source);
        for (int64_t at = 0; at < song.Frames(); at += 4096) m.Add(song.interleaved.data() + at * song.channels, std::min<int64_t>(4096, song.Frames() - at));
        const engine::MasteringResult r = m.Finish();
        ASSERT_TRUE(r.ok);
        const auto measured = Mastering::Measure(out);
        EXPECT_LE(measured.truePeakDbtp, settings.ceilingDbtp);
        EXPECT_LE(r.limitingDb, settings.maxLimitingDb);
        EXPECT_EQ(r.capBound, c.capBinds);
        if (c.capBinds) {
            // The shortfall is the cap's: the limiter took all of it, and the record says how far under.
            EXPECT_GT(r.shortfallLu, 1.0);
            EXPECT_GT(r.limitingDb, settings.maxLimitingDb - 0.1);
            EXPECT_NEAR(measured.integratedLufs, settings.targetLufs - r.shortfallLu, 0.05);
        } else {
            EXPECT_NEAR(measured.integratedLufs, settings.targetLufs, 0.15);
            EXPECT_GT(r.limitingDb, 0.5);  // the limiter worked, and its loss was made up
        }
    }
}

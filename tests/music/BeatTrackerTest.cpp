#include "engine/audio/BeatTracker.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/audio/TimeStretcher.h"
#include "music/MusicTestUtil.h"

TEST(BeatTracker, ClickTrackAt120RecoversTempoAndOffset) {
    engine::AudioData d = musictest::ClickTrack(120.0, 0.25, 60.0);
    engine::BeatGrid g = engine::BeatTracker::Analyze(d.Mono(), d.frequency);
    ASSERT_TRUE(g.found);
    EXPECT_NEAR(g.Bpm(), 120.0, 0.01);
    EXPECT_NEAR(g.firstBeat, 0.25, 0.008);
}

TEST(BeatTracker, FittedGridDoesNotDriftOverALongSong) {
    // Beats with detection jitter, plus off-beat and sixteenth onsets that must not pull the fit.
    const double period = 60.0 / 121.37, first = 0.31;
    std::mt19937 rng(3);
    std::normal_distribution<double> jitter(0.0, 0.006);
    std::vector<double> events;
    for (int k = 0; k < 400; ++k) {
        events.push_back(first + k * period + jitter(rng));
        if (k % 2) events.push_back(first + (k + 0.5) * period + jitter(rng));
        if (k % 3 == 0) events.push_back(first + (k + 0.25) * period + jitter(rng));
    }
    engine::BeatGrid g = engine::BeatTracker::FitGrid(events, 60.0 / 121.0);  // a rough start
    ASSERT_TRUE(g.found);
    EXPECT_NEAR(g.firstBeat, first, 0.002);
    EXPECT_NEAR(g.firstBeat + 399 * g.period, first + 399 * period, 0.002);
}

TEST(BeatTracker, SilenceHasNoGrid) {
    std::vector<float> silence(44100 * 40, 0.0f);
    EXPECT_FALSE(engine::BeatTracker::Analyze(silence, 44100).found);
}

TEST(TimeStretcher, ChangesLengthByTheTempoFactor) {
    engine::AudioData d = musictest::ClickTrack(100.0, 0.0, 10.0);
    engine::AudioData s = engine::TimeStretcher::Stretch(d, 1.25);
    EXPECT_NEAR(s.Seconds(), 8.0, 0.02);
    EXPECT_EQ(s.channels, 1);
}

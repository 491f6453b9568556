#include "engine/audio/BeatTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/TimeStretcher.h"
#include "game/audio/MusicAnalyzer.h"
#include "game/audio/MusicImport.h"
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

namespace {

// Largest distance of a grid from true beats at `period` from `first`, over `seconds`.
double GridError(const engine::BeatGrid& g, double period, double first, double seconds) {
    return game::MusicAnalyzer::WorstError(g.period, g.firstBeat, period, first,
                                           static_cast<int>((seconds - first) / period));
}

// Where the warp puts a time t of the file: linear between its keys, at the file's rate outside.
double WarpedTime(const std::vector<std::pair<double, double>>& keys, double t) {
    auto next = std::lower_bound(keys.begin(), keys.end(), t,
                                 [](const std::pair<double, double>& key, double v) { return key.first < v; });
    if (next == keys.begin()) return next->second + (t - next->first);
    if (next == keys.end()) return keys.back().second + (t - keys.back().first);
    const auto prev = *(next - 1);
    return prev.second + (t - prev.first) * (next->second - prev.second) / (next->first - prev.first);
}

// How far a beat at t of the file lands from the straight grid the warp starts on.
double OffWarpedGrid(const std::vector<std::pair<double, double>>& keys, double t, double period) {
    return std::fabs(std::remainder(WarpedTime(keys, t) - keys.front().second, period));
}

}  // namespace

// Equal clicks over silence: every tempo of the table is read as itself, on the clicks.
TEST(BeatTracker, PlainClickTracksComeOutAtTheirTempo) {
    for (double bpm : {90.0, 100.0, 120.0, 128.0, 140.0, 150.0}) {
        SCOPED_TRACE(bpm);
        engine::AudioData d = musictest::PlainClicks(bpm, 0.0, 60.0);
        engine::BeatTrack t = engine::BeatTracker::Track(d.Mono(), d.frequency);
        ASSERT_TRUE(t.grid.found);
        EXPECT_NEAR(t.grid.Bpm(), bpm, 0.05);
        EXPECT_LT(GridError(t.grid, 60.0 / bpm, 0.0, 60.0), 0.005);
        EXPECT_NEAR(static_cast<double>(t.beats.size()), bpm, 2.0);  // one tracked beat per click
    }
}

// Fast drums fold by halving only: 170 bpm plays at 85, never at two thirds (113) or 4/3;
// tempos outside the range come in by factors of two, on the loud beats.
TEST(BeatTracker, FastAndSlowPatternsFoldByFactorsOfTwo) {
    struct Case {
        musictest::Drums style;
        double bpm, first, expected;
    };
    for (const Case& c : {Case{musictest::Drums::Metal, 170.0, 0.25, 85.0}, Case{musictest::Drums::Metal, 185.0, 1.0, 92.5},
                          Case{musictest::Drums::Rock, 70.0, 0.8, 140.0}, Case{musictest::Drums::Rock, 160.0, 0.0, 80.0}}) {
        SCOPED_TRACE(c.bpm);
        engine::AudioData d = musictest::DrumLoop(c.style, c.bpm, c.first, 60.0);
        engine::BeatGrid g = engine::BeatTracker::Analyze(d.Mono(), d.frequency);
        ASSERT_TRUE(g.found);
        EXPECT_NEAR(g.Bpm(), c.expected, 0.1);
        // The grid's beats are the pattern's beats (for a halved tempo, every other one).
        double phase = std::remainder(g.firstBeat - c.first, std::min(g.period, 60.0 / c.bpm));
        EXPECT_LT(std::fabs(phase), 0.010);
    }
}

// Loud open hats between soft kicks: the grid sits on the kicks, not half a beat off. A bass
// line on the off-beats under clicks and a backbeat leaves the grid on the clicks.
TEST(BeatTracker, OffBeatHeavyPatternGetsTheBeat) {
    struct Case {
        musictest::Drums style;
        double bpm, first;
    };
    for (const Case& c : {Case{musictest::Drums::OffBeat, 124.0, 0.45}, Case{musictest::Drums::OffBeatBass, 128.0, 0.3}}) {
        SCOPED_TRACE(c.bpm);
        engine::AudioData d = musictest::DrumLoop(c.style, c.bpm, c.first, 60.0);
        engine::BeatGrid g = engine::BeatTracker::Analyze(d.Mono(), d.frequency);
        ASSERT_TRUE(g.found);
        EXPECT_NEAR(g.Bpm(), c.bpm, 0.05);
        EXPECT_LT(GridError(g, 60.0 / c.bpm, c.first, 60.0), 0.010);
    }
}

// Beats that move by half a beat in the middle of a song (a bar of another length) are
// followed: the warp takes the beats on both sides onto one straight grid.
TEST(BeatTracker, WarpFollowsBeatsThatMoveInTheSong) {
    const double period = 0.5;
    engine::BeatTrack track;
    for (int k = 0; k < 100; ++k) track.beats.push_back(0.3 + k * period);
    for (int k = 0; k < 100; ++k) track.beats.push_back(0.3 + 100 * period + 0.25 + k * period);
    track.grid = engine::BeatTracker::FitGrid(track.beats, period);
    ASSERT_TRUE(track.grid.found);
    const auto keys = engine::BeatTracker::WarpKeys(track, period);
    ASSERT_GE(keys.size(), 2u);
    double worst = 0.0;
    for (size_t i = 0; i < track.beats.size(); ++i) {
        if (i > 88 && i < 112) continue;  // the bend itself
        worst = std::max(worst, OffWarpedGrid(keys, track.beats[i], period));
    }
    EXPECT_LT(worst, 0.010);
}

// After the beats move, a tracked beat now and then still falls on the old line (an accent
// there); the warp follows the move all the same.
TEST(BeatTracker, WarpFollowsAMoveThatStrayBeatsInterrupt) {
    const double period = 0.5;
    engine::BeatTrack track;
    for (int k = 0; k < 100; ++k) track.beats.push_back(0.3 + k * period);
    for (int k = 0; k < 120; ++k) {
        // Every 27th beat after the move stands on the old line instead.
        const double moved = k % 27 == 26 ? 0.0 : 0.125;
        track.beats.push_back(0.3 + (100 + k) * period + moved);
    }
    track.grid = engine::BeatTracker::FitGrid(track.beats, period);
    ASSERT_TRUE(track.grid.found);
    const auto keys = engine::BeatTracker::WarpKeys(track, period);
    ASSERT_GE(keys.size(), 2u);
    // The moved beats, away from the bend and from the stray ones, land on one straight grid.
    double worst = 0.0;
    for (size_t i = 130; i < track.beats.size(); ++i) {
        if ((i - 100) % 27 == 26) continue;
        worst = std::max(worst, OffWarpedGrid(keys, track.beats[i], period));
    }
    EXPECT_LT(worst, 0.010);
}

// A re-encoded copy and a copy stretched by 1.3 % give the same level and, mapped back through
// the stretch, the same beats within 10 ms.
TEST(BeatTracker, ReEncodedAndStretchedCopiesKeepTheirBeats) {
    const double bpm = 131.0, first = 0.37, seconds = 90.0;
    engine::AudioData d = musictest::DrumLoop(musictest::Drums::Rock, bpm, first, seconds);
    engine::BeatGrid g = engine::BeatTracker::Analyze(d.Mono(), d.frequency);
    ASSERT_TRUE(g.found);
    EXPECT_LT(GridError(g, 60.0 / bpm, first, seconds), 0.010);

    auto dir = musictest::FreshDir("reencode");
    std::string error;
    ASSERT_TRUE(engine::AudioFile::WriteOgg((dir / "copy.ogg").string(), d, "", error)) << error;
    auto copy = engine::AudioFile::Read((dir / "copy.ogg").string(), error);
    ASSERT_TRUE(copy) << error;
    engine::BeatGrid c = engine::BeatTracker::Analyze(copy->Mono(), copy->frequency);
    ASSERT_TRUE(c.found);
    EXPECT_LT(GridError(c, g.period, g.firstBeat, seconds), 0.010);

    const double factor = 1.013;
    engine::AudioData s = engine::TimeStretcher::Stretch(d, factor);
    engine::BeatGrid sg = engine::BeatTracker::Analyze(s.Mono(), s.frequency);
    ASSERT_TRUE(sg.found);
    EXPECT_NEAR(sg.Bpm(), g.Bpm() * factor, 0.05);
    engine::BeatGrid back = sg;
    back.period *= factor;
    back.firstBeat *= factor;
    EXPECT_LT(GridError(back, g.period, g.firstBeat, seconds * 0.98), 0.010);
    std::filesystem::remove_all(dir);
}

// --beats: the game's beats in the file's own seconds, also when the song was stretched to a
// whole tempo (121.37 bpm plays at 121).
TEST(MusicAnalyzer, BeatsFileHoldsTheGamesBeatsInFileSeconds) {
    const double bpm = 121.37, first = 0.41, period = 60.0 / bpm, seconds = 60.0;
    auto dir = musictest::FreshDir("beatsfile");
    std::string error;
    ASSERT_TRUE(engine::AudioFile::WriteOgg((dir / "song.ogg").string(), musictest::ClickTrack(bpm, first, seconds), "",
                                            error))
        << error;
    std::ostringstream out;
    ASSERT_EQ(game::MusicAnalyzer::Run((dir / "song.ogg").string(), out, (dir / "beats.txt").string()), 0) << out.str();
    EXPECT_NE(out.str().find("tempo: 121 bpm"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("stretched by"), std::string::npos) << out.str();
    std::ifstream in(dir / "beats.txt");
    std::vector<double> beats;
    for (double t; in >> t;) beats.push_back(t);
    ASSERT_GT(beats.size(), 100u);
    EXPECT_NEAR(static_cast<double>(beats.size()), (seconds - first) / period, 2.0);
    double worst = 0.0;
    for (double t : beats) worst = std::max(worst, std::fabs(std::remainder(t - first, period)));
    EXPECT_LT(worst, 0.010);
    EXPECT_NEAR(beats.front(), first, 0.010);
    std::filesystem::remove_all(dir);
}

// A song whose tempo ramps by ±4 % is warped onto its whole tempo's grid: what plays has every
// beat on the grid, and the beats the game places fall on the song's own beats in the file.
TEST(MusicImport, DriftingSongIsWarpedOntoAStraightGrid) {
    const double seconds = 90.0;
    const std::vector<double> truth = musictest::RampBeats(118.0, 0.3, seconds, 0.04);
    engine::AudioData song = musictest::DrumLoopOn(musictest::Drums::Rock, truth, seconds);
    std::string error;
    engine::AudioData played;
    auto a = game::MusicImport::Analyze(song, error, &played);
    ASSERT_TRUE(a) << error;
    ASSERT_FALSE(a->warp.empty());
    ASSERT_GT(played.Frames(), 0);
    EXPECT_NEAR(a->seconds, played.Seconds(), 0.01);

    // Re-tracked, the warped audio's beats lie on the song's grid to its end.
    engine::BeatTrack t = engine::BeatTracker::Track(played.Mono(), played.frequency);
    const double spb = 60.0 / a->bpm, first = -a->beatOffset * spb;
    ASSERT_GT(t.beats.size(), 100u);
    double worst = 0.0;
    for (double b : t.beats) worst = std::max(worst, std::fabs(std::remainder(b - first, spb)));
    EXPECT_LT(worst, 0.020);

    // Mapped back, every placed beat is one of the file's beats.
    std::vector<double> placed = game::MusicAnalyzer::BeatTimes(*a);
    EXPECT_NEAR(static_cast<double>(placed.size()), static_cast<double>(truth.size()), 2.0);
    double far = 0.0;
    for (double p : placed) {
        double best = 1e9;
        for (double b : truth) best = std::min(best, std::fabs(p - b));
        far = std::max(far, best);
    }
    EXPECT_LT(far, 0.020);
}

// Forty seconds at 125 bpm, then twenty at 94: the grid is the longer section's, on its beats,
// not a line through both.
TEST(BeatTracker, SectionAtAnotherTempoStaysOutOfTheGrid) {
    std::vector<double> beats;
    for (double t = 0.2; t < 40.0; t += 60.0 / 125.0) beats.push_back(t);
    for (double t = beats.back() + 60.0 / 94.0; t < 60.0; t += 60.0 / 94.0) beats.push_back(t);
    engine::AudioData d = musictest::DrumLoopOn(musictest::Drums::Rock, beats, 60.0);
    engine::BeatGrid g = engine::BeatTracker::Analyze(d.Mono(), d.frequency);
    ASSERT_TRUE(g.found);
    EXPECT_NEAR(g.Bpm(), 125.0, 0.05);
    EXPECT_LT(GridError(g, 60.0 / 125.0, 0.2, 40.0), 0.010);
}

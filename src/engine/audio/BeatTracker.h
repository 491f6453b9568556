// Tempo and beats of recorded music. The onset strength (complex spectral difference) feeds the
// QM tempo tracker (comb-filter tempo with a Viterbi path, beats by dynamic programming),
// tracked again near a tempo at which the onsets repeat clearly more strongly, and near a level
// a third away when that level's beats carry stronger onsets (or nearly as strong ones that
// repeat more strongly at its period); the
// tracked beats are folded to the playable tempo range by halving or doubling only, kept off
// the off-beat by the bass and onset strength at the half-way points, moved onto the attacks near them, and a straight grid is
// fitted to them.
#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

struct BeatGrid {
    bool found = false;
    double period = 0.5;     // seconds per beat
    double firstBeat = 0.0;  // seconds from the start to the first grid beat, in [0, period)
    int eventsUsed = 0;      // detected beats and onsets that lie on the grid
    double rmsError = 0.0;   // seconds, of those events from the grid

    double Bpm() const { return 60.0 / period; }
};

// The beats of a whole song at the chosen metrical level and the straight grid through them.
struct BeatTrack {
    std::vector<double> beats;  // seconds from the start, ascending
    BeatGrid grid;
};

class BeatFeed;

class BeatTracker {
public:
    // The tempo range the metrical level is folded into (by factors of two only).
    static constexpr double minBpm = 78.0;
    static constexpr double maxBpm = 156.0;

    // Tracked beats and grid of mono samples; tempos are folded into [lo, hi).
    static BeatTrack Track(const std::vector<float>& mono, int frequency, double lo = minBpm, double hi = maxBpm);
    // The straight grid of Track.
    static BeatGrid Analyze(const std::vector<float>& mono, int frequency, double lo = minBpm, double hi = maxBpm);
    // The grid's offset for a known beat length (music already on a whole-number tempo). With a
    // `nearFirstBeat` hint (seconds) the phase stays within a quarter beat of it.
    static BeatGrid AnalyzeWithPeriod(const std::vector<float>& mono, int frequency, double period,
                                      double nearFirstBeat = std::numeric_limits<double>::quiet_NaN());

    // The same as Track and AnalyzeWithPeriod for a song fed block by block (BeatFeed).
    static BeatTrack Track(BeatFeed& feed, double lo = minBpm, double hi = maxBpm);
    static BeatGrid AnalyzeWithPeriod(BeatFeed& feed, double period,
                                      double nearFirstBeat = std::numeric_limits<double>::quiet_NaN());

    // Key points (source seconds, target seconds) that move a track's beats onto a straight grid
    // of `period` from its first beat, one every few beats along the beats' smoothed course.
    // Empty when the beats already stay within `tolerance` of one straight grid, or when they
    // wander too much to be a drifting beat rather than a loose one.
    static std::vector<std::pair<double, double>> WarpKeys(const BeatTrack& track, double period,
                                                           double tolerance = 0.025);

    // Least-squares straight grid through event times near a grid of about `period` seconds.
    // Events far from every grid line (off-beats, fills) are left out; a few passes tighten it.
    // Without `seedFirstBeat` the start phase is the one most early events agree with.
    static BeatGrid FitGrid(const std::vector<double>& events, double period, bool fixedPeriod = false,
                            double seedFirstBeat = std::numeric_limits<double>::quiet_NaN());
};

// Mono samples of a song given in blocks of any length: it keeps the onset signal and a short
// energy envelope (a few MB for an hour), never the samples, for BeatTracker to track.
class BeatFeed {
public:
    explicit BeatFeed(int frequency);
    ~BeatFeed();
    BeatFeed(const BeatFeed&) = delete;
    BeatFeed& operator=(const BeatFeed&) = delete;
    void Add(const float* mono, size_t count);
    int frequency() const { return rate; }

private:
    friend class BeatTracker;
    struct State;
    std::unique_ptr<State> state;
    int rate;
};

}  // namespace engine

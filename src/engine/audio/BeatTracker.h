// Tempo and first-beat offset of recorded music: aubio's beat tracker and onset detector,
// then one straight beat grid fitted to every detected beat and onset of the whole song
// (the tracker's own tempo drifts by a fraction of a bpm).
#pragma once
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

class BeatTracker {
public:
    static constexpr int hop = 256;

    // Tempo and offset of mono samples. Tempos are folded into [minBpm, maxBpm).
    static BeatGrid Analyze(const std::vector<float>& mono, int frequency, double minBpm = 78.0,
                            double maxBpm = 156.0);
    // The grid's offset for a known beat length (music already on a whole-number tempo).
    static BeatGrid AnalyzeWithPeriod(const std::vector<float>& mono, int frequency, double period);

    // Least-squares straight grid through event times near a grid of about `period` seconds.
    // Events far from every grid line (off-beats, fills) are left out; a few passes tighten it.
    static BeatGrid FitGrid(const std::vector<double>& events, double period, bool fixedPeriod = false);

    // Detected beat and onset times in seconds.
    struct Detection {
        std::vector<double> beats;
        std::vector<double> onsets;
        double trackerBpm = 0.0;
    };
    static Detection Detect(const std::vector<float>& mono, int frequency);
};

}  // namespace engine

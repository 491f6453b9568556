#include "engine/audio/BeatTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Fold(double bpm, double lo, double hi) {
    if (bpm <= 0.0) return bpm;
    while (bpm < lo) bpm *= 2.0;
    while (bpm >= hi) bpm /= 2.0;
    return bpm;
}

}  // namespace

BeatTracker::Detection BeatTracker::Detect(const std::vector<float>& mono, int frequency) {
    Detection d;
    const uint_t win = 1024;
    aubio_tempo_t* tempo = new_aubio_tempo("default", win, hop, static_cast<uint_t>(frequency));
    aubio_onset_t* onset = new_aubio_onset("default", win, hop, static_cast<uint_t>(frequency));
    fvec_t* in = new_fvec(hop);
    fvec_t* outT = new_fvec(2);
    fvec_t* outO = new_fvec(2);
    if (tempo && onset && in && outT && outO) {
        aubio_onset_set_minioi_ms(onset, 40.0f);
        for (size_t pos = 0; pos < mono.size(); pos += hop) {
            for (uint_t i = 0; i < hop; ++i)
                in->data[i] = pos + i < mono.size() ? mono[pos + i] : 0.0f;
            aubio_tempo_do(tempo, in, outT);
            if (outT->data[0] != 0.0f) d.beats.push_back(aubio_tempo_get_last_s(tempo));
            aubio_onset_do(onset, in, outO);
            if (outO->data[0] != 0.0f) d.onsets.push_back(aubio_onset_get_last_s(onset));
        }
        d.trackerBpm = aubio_tempo_get_bpm(tempo);
    }
    if (outO) del_fvec(outO);
    if (outT) del_fvec(outT);
    if (in) del_fvec(in);
    if (onset) del_aubio_onset(onset);
    if (tempo) del_aubio_tempo(tempo);
    return d;
}

BeatGrid BeatTracker::FitGrid(const std::vector<double>& events, double period, bool fixedPeriod) {
    BeatGrid g;
    if (events.size() < 4 || period <= 0.0) return g;
    std::vector<double> sorted = events;
    std::sort(sorted.begin(), sorted.end());

    // Start from the phase that most early events agree with (a histogram over one beat), then
    // fit on a window that doubles until it holds the whole song: a rough period drifts off the
    // grid over hundreds of beats, a fitted one over the first seconds does not.
    const double start = sorted.front();
    const double end = sorted.back();
    constexpr double firstWindow = 8.0;
    constexpr int bins = 64;
    std::vector<int> hist(bins, 0);
    for (double t : sorted) {
        if (t > start + firstWindow) break;
        double ph = std::fmod(t, period) / period;
        hist[static_cast<size_t>(std::min(bins - 1, static_cast<int>(ph * bins)))] += 1;
    }
    int best = 0, bestCount = -1;
    for (int b = 0; b < bins; ++b) {
        int c = hist[static_cast<size_t>(b)] + hist[static_cast<size_t>((b + 1) % bins)] +
                hist[static_cast<size_t>((b + bins - 1) % bins)];
        if (c > bestCount) {
            bestCount = c;
            best = b;
        }
    }
    double t0 = (best + 0.5) / bins * period;
    double p = period;
    double tol = period * 0.12;
    double window = firstWindow;
    int finalPasses = 4;
    while (finalPasses > 0) {
        const double limit = start + window;
        double sk = 0, st = 0, skk = 0, skt = 0;
        int n = 0;
        for (double t : sorted) {
            if (t > limit) break;
            double k = std::round((t - t0) / p);
            double r = t - (t0 + k * p);
            if (std::fabs(r) > tol) continue;
            sk += k;
            st += t;
            skk += k * k;
            skt += k * t;
            ++n;
        }
        if (n < 4) return g;
        double den = n * skk - sk * sk;
        if (!fixedPeriod && den > 1e-9) {
            p = (n * skt - sk * st) / den;
            t0 = (st - p * sk) / n;
        } else {
            t0 = (st - p * sk) / n;
        }
        // The kept events' spread sets the next pass's tolerance.
        double ss = 0;
        int m = 0;
        for (double t : sorted) {
            if (t > limit) break;
            double k = std::round((t - t0) / p);
            double r = t - (t0 + k * p);
            if (std::fabs(r) > tol) continue;
            ss += r * r;
            ++m;
        }
        g.eventsUsed = m;
        g.rmsError = m > 0 ? std::sqrt(ss / m) : 0.0;
        tol = std::clamp(3.0 * g.rmsError, 0.012, period * 0.12);
        if (limit >= end) --finalPasses;
        window *= 2.0;
    }
    g.found = p > 0.0;
    g.period = p;
    g.firstBeat = std::fmod(std::fmod(t0, p) + p, p);
    return g;
}

BeatGrid BeatTracker::Analyze(const std::vector<float>& mono, int frequency, double minBpm, double maxBpm) {
    Detection d = Detect(mono, frequency);
    // Beat times come on a hop grid (6 ms); spans of four beats give a rough tempo four times
    // finer than single intervals, close enough for the first fitting window.
    std::vector<double> intervals;
    for (size_t i = 4; i < d.beats.size(); ++i) {
        double iv = (d.beats[i] - d.beats[i - 4]) / 4.0;
        if (iv > 0.2 && iv < 2.0) intervals.push_back(iv);
    }
    if (intervals.size() < 8) return {};
    double bpm = Fold(60.0 / Median(intervals), minBpm, maxBpm);
    std::vector<double> events = d.beats;
    events.insert(events.end(), d.onsets.begin(), d.onsets.end());
    BeatGrid g = FitGrid(events, 60.0 / bpm);
    if (!g.found) return g;
    double folded = Fold(g.Bpm(), minBpm, maxBpm);
    if (std::fabs(folded - g.Bpm()) > 1e-9) {
        g.period = 60.0 / folded;
        g.firstBeat = std::fmod(g.firstBeat, g.period);
    }
    return g;
}

BeatGrid BeatTracker::AnalyzeWithPeriod(const std::vector<float>& mono, int frequency, double period) {
    Detection d = Detect(mono, frequency);
    std::vector<double> events = d.beats;
    events.insert(events.end(), d.onsets.begin(), d.onsets.end());
    return FitGrid(events, period, true);
}

}  // namespace engine

#include "engine/audio/BeatTracker.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The onset strength of the tracker (one value per step) and the rise of the bass bins, which
// tells the beat from the off-beat (kick drums and bass notes fall on the beat).
struct OnsetStrength {
    std::vector<double> df;
    std::vector<double> low;
    int step = 512;
    double frequency = 44100.0;

    // Seconds of frame i: the centre of its two-step window.
    double Time(double i) const { return (i + 1.0) * step / frequency; }
    double Frame(double t) const { return t * frequency / step - 1.0; }
    // Strongest value of `v` within a frame of time t.
    double Near(const std::vector<double>& v, double t) const {
        long i = std::lround(Frame(t));
        double m = 0.0;
        for (long j = i - 1; j <= i + 1; ++j)
            if (j >= 0 && j < static_cast<long>(v.size())) m = std::max(m, v[static_cast<size_t>(j)]);
        return m;
    }
};

// The tracker's tuning expects about 86 values a second (512 samples at 44.1 kHz); a power of
// two near that keeps the transform fast at any rate.
int StepFor(int frequency) {
    int step = 64;
    while (step * 2 <= frequency * 0.01161 * 1.414) step *= 2;
    return step;
}

// A tempo brought into [lo, hi) by factors of two.
double Fold(double bpm, double lo, double hi) {
    while (bpm >= hi) bpm /= 2.0;
    while (bpm < lo) bpm *= 2.0;
    return bpm;
}

// Mean onset strength on a level `ratio` times as fast as the tracked beats, laid along them
// (so it follows their tempo), at its strongest phase. A level a third off the listener's
// beat puts every other or every third of its beats on an off-beat.
double LevelStrength(const std::vector<double>& beats, double ratio, const OnsetStrength& s,
                     const std::vector<double>& df) {
    const double step = 1.0 / ratio;  // in tracked beats
    double best = 0.0;
    for (int o = 0; o < 12; ++o) {
        const double offset = o / 6.0;
        double sum = 0.0;
        int n = 0;
        for (double x = offset; x + 1.0 < static_cast<double>(beats.size()); x += step) {
            const size_t i = static_cast<size_t>(x);
            const double t = beats[i] + (x - static_cast<double>(i)) * (beats[i + 1] - beats[i]);
            sum += s.Near(df, t);
            ++n;
        }
        if (n > 0) best = std::max(best, sum / n);
    }
    return best;
}

// The onset signal above its local mean (a third of a second around each value): what repeats
// with the beat, without the slow swell of loudness.
std::vector<double> Peaks(const std::vector<double>& df) {
    constexpr long half = 16;
    const long n = static_cast<long>(df.size());
    std::vector<double> sum(df.size() + 1, 0.0), out(df.size(), 0.0);
    for (size_t i = 0; i < df.size(); ++i) sum[i + 1] = sum[i] + df[i];
    for (long i = 0; i < n; ++i) {
        const long a = std::max(0L, i - half), b = std::min(n, i + half + 1);
        const double mean = (sum[static_cast<size_t>(b)] - sum[static_cast<size_t>(a)]) / static_cast<double>(b - a);
        out[static_cast<size_t>(i)] = std::max(0.0, df[static_cast<size_t>(i)] - mean);
    }
    return out;
}

// Autocorrelation of `x` at the beat period of `bpm` (a lag in frames, between two frames
// interpolated), per value: how strongly the onsets repeat at that tempo.
double Periodicity(const std::vector<double>& x, const OnsetStrength& s, double bpm) {
    const double lag = 60.0 / bpm * s.frequency / s.step;
    const size_t l0 = static_cast<size_t>(lag);
    if (l0 + 2 >= x.size()) return 0.0;
    const double f = lag - static_cast<double>(l0);
    double a = 0.0, b = 0.0;
    for (size_t i = 0; i + l0 + 1 < x.size(); ++i) {
        a += x[i] * x[i + l0];
        b += x[i] * x[i + l0 + 1];
    }
    return ((1.0 - f) * a + f * b) / static_cast<double>(x.size() - l0);
}

// The tracker's beats held near `bpm`; empty when it did not hold there.
std::vector<double> TrackNear(TempoTrackV2& tt, const std::vector<double>& df, const OnsetStrength& s, double bpm) {
    std::vector<double> period(df.size(), 0.0), tempi, frames, held, gaps;
    tt.calculateBeatPeriod(df, period, tempi, bpm, true);
    tt.calculateBeats(df, period, frames);
    for (double f : frames) held.push_back(s.Time(f));
    for (size_t i = 1; i < held.size(); ++i) gaps.push_back(held[i] - held[i - 1]);
    if (held.size() < 8 || std::fabs(60.0 / Median(gaps) / bpm - 1.0) >= 0.04) return {};
    return held;
}

// Refine's energy steps: about 1.5 ms.
long HopFor(int frequency) { return std::max(16, frequency / 690); }

// Every other beat, on the parity whose beats carry more bass onsets (then more onsets at all).
std::vector<double> Halve(const std::vector<double>& beats, const OnsetStrength& s, double meanLow, double meanDf) {
    double score[2] = {0.0, 0.0};
    for (size_t i = 0; i < beats.size(); ++i)
        score[i % 2] += s.Near(s.low, beats[i]) / meanLow + 0.25 * s.Near(s.df, beats[i]) / meanDf;
    std::vector<double> out;
    for (size_t i = score[1] > score[0] ? 1 : 0; i < beats.size(); i += 2) out.push_back(beats[i]);
    return out;
}

std::vector<double> Double(const std::vector<double>& beats) {
    std::vector<double> out;
    for (size_t i = 0; i < beats.size(); ++i) {
        out.push_back(beats[i]);
        if (i + 1 < beats.size()) out.push_back(0.5 * (beats[i] + beats[i + 1]));
    }
    return out;
}

// Straight least-squares grid through the beats. It starts on the longest run of beats at one
// steady spacing (a song may change its tempo for a section, or the tracker its level), then
// widens its span until it holds the whole song, taking in the beats near the grid with a
// tightening tolerance: beats of another tempo or a stray phase stay out.
BeatGrid FitBeats(const std::vector<double>& beats, double period, bool fixedPeriod) {
    BeatGrid g;
    const size_t n = beats.size();
    if (n < 4 || period <= 0.0) return g;
    std::vector<double> gaps(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) gaps[i] = beats[i + 1] - beats[i];
    std::vector<double> local(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t lo = i >= 8 ? i - 8 : 0, hi = std::min(n - 1, i + 8);
        local[i] = Median(std::vector<double>(gaps.begin() + static_cast<long>(lo), gaps.begin() + static_cast<long>(hi)));
    }
    const double spacing = Median(local);
    size_t runStart = 0, runEnd = n, best = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && std::fabs(local[j] - spacing) < 0.03 * spacing) ++j;
        if (j - i > best) {
            best = j - i;
            runStart = i;
            runEnd = j;
        }
        i = j + 1;
    }
    if (best < 8) {
        runStart = 0;
        runEnd = n;
    }
    // The run's own fit, its beats numbered by their spacing.
    double sk = 0, st = 0, skk = 0, skt = 0, k = 0;
    for (size_t i = runStart; i < runEnd; ++i) {
        if (i > runStart) k += std::max(1.0, std::round(gaps[i - 1] / period));
        sk += k;
        st += beats[i];
        skk += k * k;
        skt += k * beats[i];
    }
    double m = static_cast<double>(runEnd - runStart);
    double den = m * skk - sk * sk;
    double p = !fixedPeriod && den > 1e-9 ? (m * skt - sk * st) / den : period;
    if (p <= 0.0) return g;
    double t0 = (st - p * sk) / m;
    double from = beats[runStart], to = beats[runEnd - 1];
    double tol = 0.1 * p;
    for (int finalPasses = 3; finalPasses > 0;) {
        const double width = std::max(to - from, 8.0 * p);
        from -= width / 2.0;
        to += width / 2.0;
        const bool whole = from <= beats.front() && to >= beats.back();
        sk = st = skk = skt = 0;
        int used = 0;
        for (double b : beats) {
            if (b < from || b > to) continue;
            const double kk = std::round((b - t0) / p);
            if (std::fabs(b - (t0 + kk * p)) > tol) continue;
            sk += kk;
            st += b;
            skk += kk * kk;
            skt += kk * b;
            ++used;
        }
        if (used < 4) return g;
        den = used * skk - sk * sk;
        if (!fixedPeriod && den > 1e-9) p = (used * skt - sk * st) / den;
        t0 = (st - p * sk) / used;
        double ss = 0;
        int kept = 0;
        for (double b : beats) {
            if (b < from || b > to) continue;
            const double r = b - (t0 + std::round((b - t0) / p) * p);
            if (std::fabs(r) > tol) continue;
            ss += r * r;
            ++kept;
        }
        g.eventsUsed = kept;
        g.rmsError = kept > 0 ? std::sqrt(ss / kept) : 0.0;
        tol = std::clamp(3.0 * g.rmsError, 0.015, 0.1 * p);
        if (whole) --finalPasses;
    }
    g.found = p > 0.0;
    g.period = p;
    g.firstBeat = std::fmod(std::fmod(t0, p) + p, p);
    return g;
}

// Each tracked beat moved onto the sharpest energy rise near it. The tracker's beats lie on its
// 11.6 ms frames and some milliseconds late; the attack itself is found on 1.5 ms steps (the
// energy of a 6 ms window against the one just before it). Beats with no rise near them keep
// the typical shift of the others.
std::vector<double> Refine(const std::vector<double>& hopEnergy, int frequency, const std::vector<double>& beats) {
    const long hop = HopFor(frequency);
    const long hops = static_cast<long>(hopEnergy.size());
    // The energy of the 6 ms window (four steps) from step k.
    auto energy = [&](long k) {
        double e = 0.0;
        for (long i = std::max(0L, k); i < std::min(hops, k + 4); ++i) e += hopEnergy[static_cast<size_t>(i)];
        return e;
    };
    std::vector<double> out(beats.size(), 0.0), shifts;
    std::vector<bool> found(beats.size(), false);
    for (size_t b = 0; b < beats.size(); ++b) {
        const long from = std::lround((beats[b] - 0.045) * frequency / hop);
        const long to = std::lround((beats[b] + 0.025) * frequency / hop);
        double best = 0.0;
        long bestJ = 0;
        for (long j = from; j <= to; ++j) {
            double d = energy(j) - energy(j - 4);
            if (d > best) {
                best = d;
                bestJ = j;
            }
        }
        if (best > 0.0) {
            out[b] = static_cast<double>(bestJ * hop) / frequency;
            found[b] = true;
            shifts.push_back(out[b] - beats[b]);
        }
    }
    const double typical = Median(shifts);
    for (size_t b = 0; b < beats.size(); ++b)
        if (!found[b]) out[b] = beats[b] + typical;
    return out;
}

}  // namespace

struct BeatFeed::State {
    std::unique_ptr<DetectionFunction> det;
    OnsetStrength s;
    size_t len = 0, lowBins = 1;
    std::vector<double> frame, prev;
    std::vector<float> pending;  // samples from the next frame's start on
    size_t head = 0;             // first sample of `pending` still wanted
    long long total = 0, framed = 0;  // samples given; samples the frames have moved past
    long hop = 16;
    std::vector<double> hopEnergy;
    double energy = 0.0;
    long inHop = 0;
    bool finished = false;

    void Frame(const float* samples, size_t available) {
        for (size_t i = 0; i < len; ++i) frame[i] = i < available ? samples[i] : 0.0;
        s.df.push_back(det->processTimeDomain(frame.data()));
        const double* mag = det->getSpectrumMagnitude();
        double rise = 0.0;
        for (size_t k = 1; k <= lowBins; ++k) {
            rise += std::max(0.0, mag[k] - prev[k]);
            prev[k] = mag[k];
        }
        s.low.push_back(rise);
        framed += s.step;
    }
    void Finish() {
        if (finished) return;
        finished = true;
        while (framed < total) {
            Frame(pending.data() + head, pending.size() - head);
            head = std::min(pending.size(), head + static_cast<size_t>(s.step));
        }
        if (inHop > 0) hopEnergy.push_back(energy);
        // The first values compare against an empty history.
        for (size_t i = 0; i < std::min<size_t>(2, s.df.size()); ++i) s.df[i] = 0.0;
        pending = {};
    }
};

BeatFeed::BeatFeed(int frequency) : state(std::make_unique<State>()), rate(frequency) {
    if (frequency <= 0) return;
    State& st = *state;
    const int step = StepFor(frequency);
    st.s.frequency = frequency;
    st.s.step = step;
    DFConfig cfg{};
    cfg.stepSize = static_cast<unsigned>(step);
    cfg.frameLength = static_cast<unsigned>(2 * step);
    cfg.DFType = DF_COMPLEXSD;
    cfg.dbRise = 3.0;
    cfg.adaptiveWhitening = false;
    cfg.whiteningRelaxCoeff = -1.0;
    cfg.whiteningFloor = -1.0;
    st.det = std::make_unique<DetectionFunction>(cfg);
    st.len = static_cast<size_t>(2 * step);
    const double binHz = static_cast<double>(frequency) / static_cast<double>(st.len);
    st.lowBins = std::clamp<size_t>(static_cast<size_t>(250.0 / binHz), 1, st.len / 2);
    st.frame.assign(st.len, 0.0);
    st.prev.assign(st.lowBins + 1, 0.0);
    st.hop = HopFor(frequency);
}

BeatFeed::~BeatFeed() = default;

void BeatFeed::Add(const float* mono, size_t count) {
    State& st = *state;
    if (!st.det || st.finished) return;
    for (size_t i = 0; i < count; ++i) {
        st.energy += static_cast<double>(mono[i]) * mono[i];
        if (++st.inHop == st.hop) {
            st.hopEnergy.push_back(st.energy);
            st.energy = 0.0;
            st.inHop = 0;
        }
    }
    st.pending.insert(st.pending.end(), mono, mono + count);
    st.total += static_cast<long long>(count);
    while (st.pending.size() - st.head >= st.len) {
        st.Frame(st.pending.data() + st.head, st.len);
        st.head += static_cast<size_t>(st.s.step);
    }
    if (st.head > (1u << 16)) {
        st.pending.erase(st.pending.begin(), st.pending.begin() + static_cast<long>(st.head));
        st.head = 0;
    }
}

BeatTrack BeatTracker::Track(const std::vector<float>& mono, int frequency, double lo, double hi) {
    BeatFeed feed(frequency);
    feed.Add(mono.data(), mono.size());
    return Track(feed, lo, hi);
}

BeatTrack BeatTracker::Track(BeatFeed& feed, double lo, double hi) {
    BeatTrack result;
    const int frequency = feed.frequency();
    if (frequency <= 0 || hi < lo * 2.0 * 0.999 || !feed.state->det) return result;
    feed.state->Finish();
    const OnsetStrength& s = feed.state->s;
    size_t used = s.df.size();
    while (used > 0 && s.df[used - 1] <= 0.0) --used;  // trailing silence
    if (used < 128) return result;
    std::vector<double> df(s.df.begin(), s.df.begin() + static_cast<long>(used));
    double meanDf = 0.0, meanLow = 0.0;
    for (size_t i = 0; i < used; ++i) {
        meanDf += df[i];
        meanLow += s.low[i];
    }
    meanDf /= static_cast<double>(used);
    meanLow /= static_cast<double>(used);
    if (meanDf <= 1e-9) return result;
    meanLow = std::max(meanLow, 1e-12);

    TempoTrackV2 tt(static_cast<float>(frequency), static_cast<size_t>(s.step));
    std::vector<double> beatPeriod(df.size(), 0.0), tempi, frames;
    tt.calculateBeatPeriod(df, beatPeriod, tempi, 120.0, false);
    tt.calculateBeats(df, beatPeriod, frames);
    std::vector<double> beats;
    for (double f : frames) beats.push_back(s.Time(f));
    if (beats.size() < 8) return result;
    auto tempoOf = [](const std::vector<double>& b) {
        std::vector<double> g;
        for (size_t i = 1; i < b.size(); ++i) g.push_back(b[i] - b[i - 1]);
        return 60.0 / Median(g);
    };
    const std::vector<double> peaks = Peaks(df);
    {
        // The tracker's tempo path can settle on a tempo the onsets do not repeat at; a nearby
        // tempo (within a sixth) at which they repeat clearly more strongly is tracked instead.
        const double found = tempoOf(beats);
        double own = 0.0;
        for (double d : {0.99, 1.0, 1.01}) own = std::max(own, Periodicity(peaks, s, found * d));
        double best = 0.0, bestBpm = 0.0;
        for (double b = found * 0.86; b < found * 1.16; b += 0.25) {
            if (std::fabs(b / found - 1.0) <= 0.03) continue;
            const double p = Periodicity(peaks, s, b);
            if (p > best) {
                best = p;
                bestBpm = b;
            }
        }
        if (own > 0.0 && best > 1.2 * own) {
            std::vector<double> held = TrackNear(tt, df, s, bestBpm);
            if (!held.empty()) beats = std::move(held);
        }
    }
    {
        // The tracker's own tempo prior can settle on a level a third off the beat (2/3 or
        // 4/3 of it); the level whose beats carry the stronger onsets is tracked instead.
        const double found = tempoOf(beats);
        const double here = Fold(found, lo, hi);
        const double own = LevelStrength(beats, here / found, s, df);
        const double ownRepeat = Periodicity(peaks, s, found);
        double best = here, bestScore = 0.0;
        for (double r : {1.5, 4.0 / 3.0}) {
            const double alt = Fold(found * r, lo, hi);
            double at = alt;  // the level at the tracked octave
            while (at > found * 1.45) at /= 2.0;
            while (at < found / 1.45) at *= 2.0;
            const double score = LevelStrength(beats, alt / found, s, df);
            // A slower level holds fewer, so on the whole stronger, beats: it must be clearly
            // ahead, or nearly as strong with onsets that repeat clearly more at its period.
            const bool ahead = score > 1.02 * own;
            const bool repeats = score > 0.97 * own && Periodicity(peaks, s, at) > 1.05 * ownRepeat;
            if ((ahead || repeats) && score > bestScore) {
                bestScore = score;
                best = alt;
            }
        }
        if (best != here) {
            // The tracker again, held near the better level (at its own octave); kept only if
            // it did hold there (else it wandered to a third tempo).
            double target = best;
            while (target > found * 1.45) target /= 2.0;
            while (target < found / 1.45) target *= 2.0;
            std::vector<double> held = TrackNear(tt, df, s, target);
            if (!held.empty()) beats = std::move(held);
        }
    }

    // The metrical level: the tracker's, brought into the range by factors of two.
    std::vector<double> gaps;
    for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
    double bpm = 60.0 / Median(gaps);
    while (bpm >= hi && beats.size() >= 16) {
        beats = Halve(beats, s, meanLow, meanDf);
        bpm /= 2.0;
    }
    while (bpm < lo) {
        beats = Double(beats);
        bpm *= 2.0;
    }
    // Beats whose half-way points carry clearly more bass are off-beats, and so are beats whose
    // half-way points carry more onset strength without less bass (the tracker's path can
    // settle on the weaker phase): move half a beat.
    double on = 0.0, off = 0.0, onDf = 0.0, offDf = 0.0;
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        const double mid = 0.5 * (beats[i] + beats[i + 1]);
        on += s.Near(s.low, beats[i]);
        off += s.Near(s.low, mid);
        onDf += s.Near(df, beats[i]);
        offDf += s.Near(df, mid);
    }
    const bool bassOff = off > 6.0 * on && off > 0.5 * meanLow * static_cast<double>(beats.size());
    const bool onsetsOff = offDf > 1.03 * onDf && off > 0.95 * on;
    if (bassOff || onsetsOff) {
        std::vector<double> moved;
        for (size_t i = 0; i + 1 < beats.size(); ++i) moved.push_back(0.5 * (beats[i] + beats[i + 1]));
        beats = std::move(moved);
    }

    beats = Refine(feed.state->hopEnergy, frequency, beats);
    result.grid = FitBeats(beats, 60.0 / bpm, false);
    if (!result.grid.found) return result;
    result.beats = std::move(beats);
    return result;
}

BeatGrid BeatTracker::Analyze(const std::vector<float>& mono, int frequency, double lo, double hi) {
    return Track(mono, frequency, lo, hi).grid;
}

BeatGrid BeatTracker::AnalyzeWithPeriod(const std::vector<float>& mono, int frequency, double period,
                                        double nearFirstBeat) {
    BeatFeed feed(frequency);
    feed.Add(mono.data(), mono.size());
    return AnalyzeWithPeriod(feed, period, nearFirstBeat);
}

BeatGrid BeatTracker::AnalyzeWithPeriod(BeatFeed& feed, double period, double nearFirstBeat) {
    const double bpm = 60.0 / period;
    BeatTrack t = Track(feed, bpm / 1.5, bpm / 1.5 * 2.0);
    if (t.beats.empty()) return {};
    // Tracked beats at another level than the period's still lie on its grid.
    BeatGrid g = FitBeats(t.beats, period, true);
    if (!g.found) return g;
    if (std::isfinite(nearFirstBeat) && std::fabs(std::remainder(g.firstBeat - nearFirstBeat, period)) > period / 4.0) {
        // Half a beat from where it must be: keep the hint, fitted to the beats near it.
        std::vector<double> near;
        for (double b : t.beats)
            if (std::fabs(std::remainder(b - nearFirstBeat, period)) < period / 4.0) near.push_back(b);
        BeatGrid h = FitBeats(near, period, true);
        if (h.found && std::fabs(std::remainder(h.firstBeat - nearFirstBeat, period)) <= period / 4.0) return h;
        g.firstBeat = std::fmod(std::fmod(nearFirstBeat, period) + period, period);
    }
    return g;
}

std::vector<std::pair<double, double>> BeatTracker::WarpKeys(const BeatTrack& track, double period, double tolerance) {
    std::vector<std::pair<double, double>> keys;
    const std::vector<double>& b = track.beats;
    if (b.size() < 32 || !track.grid.found || period <= 0.0) return keys;
    // Grid numbers of the beats (a skipped beat of the tracker keeps its number free).
    std::vector<double> k(b.size(), 0.0);
    for (size_t i = 1; i < b.size(); ++i)
        k[i] = k[i - 1] + std::max(1.0, std::round((b[i] - b[i - 1]) / track.grid.period));
    // Least-squares line through the kept beats among [lo, hi), taken at number `at`.
    std::vector<bool> kept(b.size(), false);
    auto lineAt = [&](size_t lo, size_t hi, double at, double& value) {
        double sk = 0, st = 0, skk = 0, skt = 0, n = 0;
        for (size_t j = lo; j < hi; ++j) {
            if (!kept[j]) continue;
            sk += k[j];
            st += b[j];
            skk += k[j] * k[j];
            skt += k[j] * b[j];
            n += 1;
        }
        const double den = n * skk - sk * sk;
        if (n < 4 || den <= 1e-9) return false;
        const double slope = (n * skt - sk * st) / den;
        value = (st - slope * sk) / n + slope * at;
        return true;
    };
    // Follow the beats in order, each judged against the line through the sixteen kept before
    // it: a drift bends that line slowly, while a stretch the tracker spent on a syncopation
    // (a sixteenth or an off-beat away, at the same tempo) stays off it and is left out.
    constexpr double follow = 0.035;
    BeatGrid start = FitBeats(std::vector<double>(b.begin(), b.begin() + 16), track.grid.period, false);
    if (!start.found) return keys;
    for (size_t i = 0; i < 16; ++i)
        kept[i] = std::fabs(std::remainder(b[i] - start.firstBeat, start.period)) < follow;
    size_t recent = 0;  // first of the last sixteen kept
    for (size_t i = 16; i < b.size(); ++i) {
        while (recent < i) {
            size_t n = 0;
            for (size_t j = recent; j < i; ++j) n += kept[j];
            if (n <= 16) break;
            ++recent;
        }
        double expected = 0.0;
        kept[i] = lineAt(recent, i, k[i], expected) && std::fabs(b[i] - expected) < follow;
        if (kept[i]) continue;
        // A run of beats that leave the line but keep to one of their own is the music moving
        // (a bar of another length, a break): the course follows them from there. A few beats
        // of the run may still stand on the old line (an accent there) and are left out.
        constexpr size_t run = 32, strays = 2;
        if (i + 1 < run) continue;
        const size_t from = i + 1 - run;
        size_t offCount = 0;
        for (size_t j = from; j <= i; ++j) offCount += kept[j] ? 0 : 1;
        if (offCount + strays < run) continue;
        const std::vector<bool> was(kept.begin() + static_cast<long>(from), kept.begin() + static_cast<long>(i + 1));
        // The beats after the run, as many again, on the old line's continuation.
        const size_t ahead = std::min(b.size(), i + 1 + run);
        size_t onOld = 0, onNew = 0;
        for (size_t j = i + 1; j < ahead; ++j) {
            double v = 0.0;
            if (lineAt(recent, from, k[j], v) && std::fabs(b[j] - v) < follow) ++onOld;
        }
        for (size_t j = from; j <= i; ++j) kept[j] = !was[j - from];
        bool steady = true;
        for (size_t j = from; j <= i && steady; ++j) {
            if (!kept[j]) continue;
            double own = 0.0;
            steady = lineAt(from, i + 1, k[j], own) && std::fabs(b[j] - own) < follow;
        }
        // The music moved only if the beats after the run keep to the new line rather than
        // coming back to the old one (a syncopated passage).
        for (size_t j = i + 1; j < ahead && steady; ++j) {
            double v = 0.0;
            if (lineAt(from, i + 1, k[j], v) && std::fabs(b[j] - v) < follow) ++onNew;
        }
        steady = steady && onNew >= onOld;
        if (steady) {
            recent = from;
        } else {
            for (size_t j = from; j <= i; ++j) kept[j] = was[j - from];
        }
    }
    // The course of the beat: a line through the kept beats within eight numbers of each one.
    std::vector<double> course(b.size(), std::numeric_limits<double>::quiet_NaN());
    size_t lo = 0, hi = 0, off = 0, valid = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        while (k[lo] < k[i] - 8.0) ++lo;
        while (hi < b.size() && k[hi] <= k[i] + 8.0) ++hi;
        double v = 0.0;
        if (!lineAt(lo, hi, k[i], v)) continue;
        course[i] = v;
        ++valid;
        const double line = track.grid.firstBeat +
                            std::round((v - track.grid.firstBeat) / track.grid.period) * track.grid.period;
        if (std::fabs(v - line) > tolerance) ++off;
    }
    // A drift moves a good part of the song off the straight grid; a few stray beats do not.
    if (valid * 10 < b.size() * 8 || off * 10 < b.size()) return keys;
    double first = std::numeric_limits<double>::quiet_NaN(), firstK = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (!std::isfinite(course[i])) continue;
        if (!std::isfinite(first)) {
            first = course[i];
            firstK = k[i];
        }
        const double target = first + (k[i] - firstK) * period;
        const bool every4 = static_cast<long>(k[i] - firstK) % 4 == 0;
        if ((every4 || i + 1 == b.size()) && course[i] > 0.0 && target > 0.0 &&
            (keys.empty() || (course[i] > keys.back().first && target > keys.back().second)))
            keys.emplace_back(course[i], target);
    }
    return keys;
}

BeatGrid BeatTracker::FitGrid(const std::vector<double>& events, double period, bool fixedPeriod, double seedFirstBeat) {
    BeatGrid g;
    if (events.size() < 4 || period <= 0.0) return g;
    std::vector<double> sorted = events;
    std::sort(sorted.begin(), sorted.end());

    // Start from the seed, or the phase that most early events agree with (a histogram over one
    // beat), then fit on a window that doubles until it holds the whole song: a rough period
    // drifts off the grid over hundreds of beats, a fitted one over the first seconds does not.
    const double start = sorted.front();
    const double end = sorted.back();
    constexpr double firstWindow = 8.0;
    double t0 = seedFirstBeat;
    if (!std::isfinite(t0)) {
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
        t0 = (best + 0.5) / bins * period;
    }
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
        if (n < 4) {
            if (limit >= end) return g;
            window *= 2.0;
            continue;
        }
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

}  // namespace engine

#include "engine/audio/Mastering.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <ebur128.h>
#include <vector>

namespace engine {
namespace {

constexpr double kSilenceLufs = -70.0;
constexpr size_t kMeasureChunkFrames = 1 << 14;

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
double GainToDb(double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -200.0; }

// Integrated loudness, and the true peak when asked (it costs an oversampling pass).
Loudness MeasureWith(const AudioData& audio, bool truePeak) {
    Loudness result;
    if (audio.channels <= 0 || audio.frequency <= 0 || audio.interleaved.empty()) return result;
    const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    ebur128_state* state = ebur128_init(static_cast<unsigned>(audio.channels), static_cast<unsigned long>(audio.frequency), mode);
    if (!state) return result;
    const size_t frames = static_cast<size_t>(audio.Frames());
    for (size_t at = 0; at < frames; at += kMeasureChunkFrames) {
        const size_t n = std::min(kMeasureChunkFrames, frames - at);
        ebur128_add_frames_float(state, audio.interleaved.data() + at * static_cast<size_t>(audio.channels), n);
    }
    double lufs = kSilenceLufs;
    if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        result.integratedLufs = std::max(lufs, kSilenceLufs);
    if (truePeak) {
        double peak = 0.0;
        for (int c = 0; c < audio.channels; ++c) {
            double p = 0.0;
            if (ebur128_true_peak(state, static_cast<unsigned>(c), &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
        }
        result.truePeakDbtp = GainToDb(peak);
    }
    ebur128_destroy(&state);
    return result;
}

float FramePeak(const float* frame, int channels) {
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
    return peak;
}

double SamplePeakDb(const AudioData& audio) {
    float peak = 0.0f;
    for (float s : audio.interleaved) peak = std::max(peak, std::fabs(s));
    return GainToDb(peak);
}

void ApplyGain(AudioData& audio, double db) {
    const float g = static_cast<float>(DbToGain(db));
    for (float& s : audio.interleaved) s *= g;
}

// Stereo-linked feed-forward compressor on the peak envelope, its threshold set above the
// song's own loudness, so that it takes the transients down against the body of the mix.
void Compress(AudioData& audio, double thresholdDb, const MasteringSettings& s) {
    const int ch = audio.channels;
    const float attack = static_cast<float>(std::exp(-1.0 / (s.compressAttackMs * 1e-3 * audio.frequency)));
    const float release = static_cast<float>(std::exp(-1.0 / (s.compressReleaseMs * 1e-3 * audio.frequency)));
    const float slope = 1.0f - 1.0f / std::max(1.0f, s.compressRatio);
    const float threshold = static_cast<float>(DbToGain(thresholdDb));
    float envelope = 0.0f;
    const long long frames = audio.Frames();
    for (long long f = 0; f < frames; ++f) {
        float* frame = audio.interleaved.data() + f * ch;
        const float level = FramePeak(frame, ch);
        const float coef = level > envelope ? attack : release;
        envelope = coef * envelope + (1.0f - coef) * level;
        if (envelope <= threshold) continue;
        // (envelope / threshold) ^ -slope: the decibels over the threshold times the slope, off.
        const float g = std::exp(-slope * std::log(envelope / threshold));
        for (int c = 0; c < ch; ++c) frame[c] *= g;
    }
}

// Look-ahead limiter, in place with memory of the look-ahead only. The gain for frame p is the
// trailing mean of a release-smoothed gain that, over the look-ahead window, never exceeds what
// any frame in that window needs, so no frame ends above the ceiling. Each frame's gain is
// multiplied into `total`, so passes add up to what was really taken off each frame.
void Limit(AudioData& audio, double ceilingDb, const MasteringSettings& s, std::vector<float>& total) {
    const int ch = audio.channels;
    const long long frames = audio.Frames();
    const long long w = std::max<long long>(1, std::llround(s.limiterLookAheadMs * 1e-3 * audio.frequency));
    const double release = 1.0 - std::exp(-1.0 / (s.limiterReleaseMs * 1e-3 * audio.frequency));
    const float ceiling = static_cast<float>(DbToGain(ceilingDb));
    auto needed = [&](long long f) -> double {
        if (f >= frames) return 1.0;
        const float peak = FramePeak(audio.interleaved.data() + f * ch, ch);
        return peak > ceiling ? ceiling / peak : 1.0;
    };
    std::deque<std::pair<long long, double>> window;  // increasing gains: the window's minimum first
    // Before the first frame the gain stands at what the first window needs, so the frames at
    // the very start are held too.
    double first = 1.0;
    for (long long f = 0; f <= w; ++f) first = std::min(first, needed(f));
    std::vector<double> trail(static_cast<size_t>(w + 1), first);
    double trailSum = first * static_cast<double>(w + 1);
    double smoothed = first;
    for (long long i = 0; i < frames + w; ++i) {
        const double g = needed(i);
        while (!window.empty() && window.back().second >= g) window.pop_back();
        window.emplace_back(i, g);
        const long long p = i - w;  // the frame whose window [p, p + w] is complete now
        while (window.front().first < p) window.pop_front();
        if (p < 0) continue;
        smoothed = std::min(window.front().second, smoothed + (1.0 - smoothed) * release);
        const size_t slot = static_cast<size_t>(p % (w + 1));
        trailSum += smoothed - trail[slot];
        trail[slot] = smoothed;
        // The mean of the last w + 1 smoothed values, none above what frame p needs.
        const double gain = std::min(1.0, trailSum / static_cast<double>(w + 1));
        if (gain < 1.0) {
            float* frame = audio.interleaved.data() + p * ch;
            for (int c = 0; c < ch; ++c) frame[c] *= static_cast<float>(gain);
            total[static_cast<size_t>(p)] *= static_cast<float>(gain);
        }
    }
}

double MostTakenDb(const std::vector<float>& total) {
    float least = 1.0f;
    for (float g : total) least = std::min(least, g);
    return -GainToDb(least);
}

}  // namespace

Loudness Mastering::Measure(const AudioData& audio) { return MeasureWith(audio, true); }

double Mastering::MaxMomentaryLufs(const AudioData& audio) {
    if (audio.channels <= 0 || audio.frequency <= 0 || audio.interleaved.empty()) return kSilenceLufs;
    ebur128_state* state = ebur128_init(static_cast<unsigned>(audio.channels), static_cast<unsigned long>(audio.frequency),
                                        EBUR128_MODE_M);
    if (!state) return kSilenceLufs;
    const size_t hop = static_cast<size_t>(audio.frequency / 10);
    const size_t frames = static_cast<size_t>(audio.Frames());
    // Silence after the clip lets its last part fill whole windows.
    const size_t total = frames + 4 * hop;
    const std::vector<float> quiet(hop * static_cast<size_t>(audio.channels), 0.0f);
    double loudest = kSilenceLufs;
    for (size_t at = 0; at < total; at += hop) {
        const size_t n = std::min(hop, total - at);
        const float* src = at < frames ? audio.interleaved.data() + at * static_cast<size_t>(audio.channels) : quiet.data();
        const size_t real = at < frames ? std::min(n, frames - at) : 0;
        if (real > 0) ebur128_add_frames_float(state, src, real);
        if (n > real) ebur128_add_frames_float(state, quiet.data(), n - real);
        double m = kSilenceLufs;
        if (ebur128_loudness_momentary(state, &m) == EBUR128_SUCCESS && std::isfinite(m)) loudest = std::max(loudest, m);
    }
    ebur128_destroy(&state);
    return loudest;
}

MasteringResult Mastering::Master(AudioData& audio, const MasteringSettings& s) {
    MasteringResult r;
    r.before = MeasureWith(audio, false);
    r.before.truePeakDbtp = SamplePeakDb(audio);  // the sample peak: close, and cheap
    if (r.before.integratedLufs <= kSilenceLufs) return r;
    if (s.compress) Compress(audio, r.before.integratedLufs + s.compressThresholdDb, s);

    // The limiter works on sample peaks, under the ceiling by as much as this song's peaks
    // between samples stand above its sample peaks (at least kInterSampleRoom); a last pass
    // lowers it by what the true peak may still overshoot.
    constexpr double kInterSampleRoom = 0.3;
    const Loudness unlimited = Measure(audio);
    const double compressed = unlimited.integratedLufs;
    if (compressed <= kSilenceLufs) return r;
    const double samplePeak = SamplePeakDb(audio);
    double sampleCeiling = s.ceilingDbtp - std::max(kInterSampleRoom, unlimited.truePeakDbtp - samplePeak);
    double gain = s.targetLufs - compressed;
    const double limitingNeeded = samplePeak + gain - sampleCeiling;
    if (limitingNeeded > s.maxLimitingDb) gain -= limitingNeeded - s.maxLimitingDb;
    ApplyGain(audio, gain);
    r.gainDb = gain;
    std::vector<float> taken(static_cast<size_t>(audio.Frames()), 1.0f);
    Limit(audio, sampleCeiling, s, taken);
    r.limitingDb = MostTakenDb(taken);

    // Limiting takes a little loudness away: give back what fits under the cap, once.
    double lufs = MeasureWith(audio, false).integratedLufs;
    const double room = s.maxLimitingDb - r.limitingDb - kInterSampleRoom;
    const double makeUp = std::min(s.targetLufs - lufs, room);
    if (makeUp > 0.05) {
        ApplyGain(audio, makeUp);
        r.gainDb += makeUp;
        Limit(audio, sampleCeiling, s, taken);
    }
    r.after = Measure(audio);
    // Peaks between samples still over the ceiling: limit them further while the cap allows,
    // else the whole song comes down by the overshoot.
    for (int pass = 0; pass < 3 && r.after.truePeakDbtp > s.ceilingDbtp; ++pass) {
        const double excess = r.after.truePeakDbtp - s.ceilingDbtp + 0.05;
        if (MostTakenDb(taken) + excess <= s.maxLimitingDb) {
            sampleCeiling -= excess;
            Limit(audio, sampleCeiling, s, taken);
        } else {
            ApplyGain(audio, -excess);
            r.gainDb -= excess;
        }
        r.after = Measure(audio);
    }
    r.limitingDb = MostTakenDb(taken);
    r.shortfallLu = std::max(0.0, s.targetLufs - r.after.integratedLufs);
    r.ok = true;
    return r;
}

LoudnessMeter::LoudnessMeter(int channels, int frequency, bool truePeak) : channelCount(channels) {
    if (channels > 0 && frequency > 0)
        state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(frequency),
                             EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0));
}

LoudnessMeter::~LoudnessMeter() {
    if (state) {
        auto* st = static_cast<ebur128_state*>(state);
        ebur128_destroy(&st);
    }
}

void LoudnessMeter::Add(const float* interleaved, int64_t frames) {
    if (!state || frames <= 0) return;
    for (int64_t at = 0; at < frames; at += static_cast<int64_t>(kMeasureChunkFrames)) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(kMeasureChunkFrames), frames - at);
        ebur128_add_frames_float(static_cast<ebur128_state*>(state), interleaved + at * channelCount, static_cast<size_t>(n));
    }
}

Loudness LoudnessMeter::Result() const {
    Loudness r;
    if (!state) return r;
    auto* st = static_cast<ebur128_state*>(state);
    double lufs = kSilenceLufs;
    if (ebur128_loudness_global(st, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) r.integratedLufs = std::max(lufs, kSilenceLufs);
    double peak = 0.0;
    for (int c = 0; c < channelCount; ++c) {
        double p = 0.0;
        if (ebur128_true_peak(st, static_cast<unsigned>(c), &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    r.truePeakDbtp = GainToDb(peak);
    return r;
}

namespace {
constexpr long long kTapHalf = 8;  // the interpolation reads 8 frames either side
// The limiter works on the interpolated peaks, a little under the ceiling for what four points
// between samples still miss against the true-peak measure.
constexpr double kMissedPeakDb = 0.2;
// Without trial passes the source's true peak is measured a little apart from the interpolated
// one: a margin keeps the limiting within its cap.
constexpr double kCapMarginDb = 0.3;
// With trial passes: the loudness met this closely, in at most this many passes; the cap is met
// this closely (the fed song may be the trial source with its tempo changed).
constexpr double kToleranceLu = 0.1;
constexpr int kMaxTrials = 5;
constexpr double kCapSlackDb = 0.05;
}  // namespace

void StreamMaster::Setup(int frequency, const MasteringSettings& s) {
    w = std::max<long long>(1, std::llround(s.limiterLookAheadMs * 1e-3 * frequency));
    release = 1.0 - std::exp(-1.0 / (s.limiterReleaseMs * 1e-3 * frequency));
    ringFrames = w + 1 + 2 * kTapHalf;
    ring.assign(static_cast<size_t>(ringFrames * ch), 0.0f);
    trail.assign(static_cast<size_t>(w + 1), 1.0);
    // Hann-windowed sinc taps for the points a quarter, a half and three quarters of the way
    // from frame j - 1 to frame j, over frames j - 8 … j + 7; each phase sums to one.
    for (int phase = 1; phase <= 3; ++phase) {
        double sum = 0.0;
        std::vector<double> h(2 * kTapHalf);
        for (long long k = 0; k < 2 * kTapHalf; ++k) {
            const double x = static_cast<double>(kTapHalf - 1) + phase / 4.0 - static_cast<double>(k);
            const double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double win = 0.5 * (1.0 + std::cos(M_PI * x / static_cast<double>(kTapHalf)));
            h[static_cast<size_t>(k)] = sinc * win;
            sum += h[static_cast<size_t>(k)];
        }
        for (double v : h) taps.push_back(static_cast<float>(v / sum));
    }
    targetLufs = s.targetLufs;
    ceiling = static_cast<float>(DbToGain(s.ceilingDbtp - kMissedPeakDb));
}

StreamMaster::StreamMaster(int channels, int frequency, const MasteringSettings& s, double gainDb, bool truePeak)
    : ch(std::max(1, channels)) {
    after = std::make_unique<LoudnessMeter>(ch, frequency, truePeak);
    Setup(frequency, s);
    result.ok = true;
    result.gainDb = gainDb;
    gain = static_cast<float>(DbToGain(gainDb));
}

StreamMaster::Trial StreamMaster::Try(SampleStream& source, const MasteringSettings& s, double gainDb) {
    StreamMaster m(source.channels(), source.frequency(), s, gainDb, false);
    const int64_t frames = source.Pass([&](const float* d, const float*, int64_t n) { m.Add(d, n); });
    const MasteringResult r = m.Finish();
    if (frames == 0) return {kSilenceLufs, 0.0};
    return {r.after.integratedLufs, GainToDb(m.loudestPeak) - gainDb};
}

StreamMaster::StreamMaster(int channels, int frequency, const Loudness& measured, const MasteringSettings& s,
                           SampleStream::Sink out, SampleStream* source)
    : ch(std::max(1, channels)), sink(std::move(out)) {
    result.before = measured;
    after = std::make_unique<LoudnessMeter>(ch, frequency);
    Setup(frequency, s);
    result.ok = measured.integratedLufs > kSilenceLufs;
    if (!result.ok) return;  // silence: handed on untouched
    const double peakCeiling = s.ceilingDbtp - kMissedPeakDb;
    double g = s.targetLufs - measured.integratedLufs;
    bool planned = false;
    if (source && source->channels() == ch && source->frequency() == frequency) {
        // Trial passes: the loudness after limiting as the gain goes up (it rises more slowly than
        // the gain once the limiter works), met by secant steps, never past the gain at which the
        // limiter takes its whole cap off the loudest peak.
        const Trial first = Try(*source, s, g);
        if (first.lufs > kSilenceLufs) {
            planned = true;
            const double capGain = peakCeiling + s.maxLimitingDb - first.peakDb - kCapSlackDb;
            std::vector<std::pair<double, double>> tried{{g, first.lufs}};
            for (int k = 1; k < kMaxTrials; ++k) {
                const auto [gk, lk] = tried.back();
                if (std::fabs(s.targetLufs - lk) <= kToleranceLu && gk <= capGain) break;
                double slope = 1.0;
                if (tried.size() >= 2) {
                    const auto [gp, lp] = tried[tried.size() - 2];
                    if (std::fabs(gk - gp) > 1e-6) slope = std::clamp((lk - lp) / (gk - gp), 0.1, 1.0);
                }
                const double next = std::min(capGain, gk + (s.targetLufs - lk) / slope);
                if (std::fabs(next - gk) < 0.01) break;
                // A trial at or past the cap's gain already fell short: the cap's gain is the answer.
                const bool capShort = std::any_of(tried.begin(), tried.end(), [&](const auto& t) {
                    return t.first >= capGain && t.second < s.targetLufs - kToleranceLu;
                });
                if (next >= capGain && capShort) {
                    tried.emplace_back(capGain, kSilenceLufs);
                    break;
                }
                tried.emplace_back(next, Try(*source, s, next).lufs);
            }
            g = tried.back().first;
            capAtGain = g >= capGain - 1e-9;
        }
    }
    if (!planned) {
        const double limitingNeeded = measured.truePeakDbtp + g - peakCeiling;
        if (limitingNeeded > s.maxLimitingDb - kCapMarginDb) {
            g -= limitingNeeded - (s.maxLimitingDb - kCapMarginDb);
            capAtGain = true;
        }
    }
    result.gainDb = g;
    gain = static_cast<float>(DbToGain(g));
}

StreamMaster::~StreamMaster() = default;

float StreamMaster::PeakBetween(long long j) const {
    float peak = 0.0f;
    for (int c = 0; c < ch; ++c) {
        peak = std::max(peak, std::fabs(ring[static_cast<size_t>((j % ringFrames) * ch + c)]));
        for (int phase = 0; phase < 3; ++phase) {
            float v = 0.0f;
            for (long long k = 0; k < 2 * kTapHalf; ++k) {
                const long long m = j - kTapHalf + k;
                if (m < 0) continue;
                v += taps[static_cast<size_t>(phase * 2 * kTapHalf + k)] * ring[static_cast<size_t>((m % ringFrames) * ch + c)];
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

void StreamMaster::Step(const float* frame) {
    const long long i = in++;
    const size_t slot = static_cast<size_t>(i % ringFrames) * static_cast<size_t>(ch);
    for (int c = 0; c < ch; ++c) ring[slot + static_cast<size_t>(c)] = frame ? frame[c] * gain : 0.0f;
    // Frame j's peaks are known once the frames after it are in.
    const long long j = i - (kTapHalf - 1);
    if (j < 0) return;
    const float peak = PeakBetween(j);
    loudestPeak = std::max(loudestPeak, peak);
    const double g = peak > ceiling ? ceiling / peak : 1.0;
    while (!window.empty() && window.back().second >= g) window.pop_back();
    window.emplace_back(j, g);
    const long long p = j - w;  // the frame whose window [p, p + w] is complete now
    while (window.front().first < p) window.pop_front();
    if (p < 0) return;
    if (!started) {
        // Before the first frame the gain stands at what the first window needs.
        started = true;
        smoothed = window.front().second;
        std::fill(trail.begin(), trail.end(), smoothed);
        trailSum = smoothed * static_cast<double>(w + 1);
    }
    smoothed = std::min(window.front().second, smoothed + (1.0 - smoothed) * release);
    const size_t t = static_cast<size_t>(p % (w + 1));
    trailSum += smoothed - trail[t];
    trail[t] = smoothed;
    const double limit = std::min(1.0, trailSum / static_cast<double>(w + 1));
    least = std::min(least, limit);
    const size_t from = static_cast<size_t>(p % ringFrames) * static_cast<size_t>(ch);
    for (int c = 0; c < ch; ++c) outBlock.push_back(ring[from + static_cast<size_t>(c)] * static_cast<float>(limit));
    ++handed;
}

void StreamMaster::Add(const float* interleaved, int64_t frames) {
    if (frames <= 0) return;
    if (!result.ok) {
        after->Add(interleaved, frames);
        if (sink) sink(interleaved, frames);
        return;
    }
    outBlock.clear();
    for (int64_t f = 0; f < frames; ++f) Step(interleaved + f * ch);
    const int64_t n = static_cast<int64_t>(outBlock.size()) / ch;
    if (n > 0) {
        after->Add(outBlock.data(), n);
        if (sink) sink(outBlock.data(), n);
    }
}

MasteringResult StreamMaster::Finish() {
    if (result.ok) {
        outBlock.clear();
        const long long frames = in;
        while (handed < frames) Step(nullptr);
        const int64_t n = static_cast<int64_t>(outBlock.size()) / ch;
        if (n > 0) {
            after->Add(outBlock.data(), n);
            if (sink) sink(outBlock.data(), n);
        }
    }
    result.after = after->Result();
    result.limitingDb = -GainToDb(least);
    result.shortfallLu = result.ok ? std::max(0.0, targetLufs - result.after.integratedLufs) : 0.0;
    result.capBound = capAtGain && result.shortfallLu > kToleranceLu;
    return result;
}

}  // namespace engine

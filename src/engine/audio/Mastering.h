// Loudness of prepared music: EBU R128 measurement (integrated loudness, true peak) and the
// mastering chain that brings a song to a target loudness under a true-peak ceiling.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/AudioFile.h"
#include "engine/audio/SampleStream.h"

namespace engine {

struct MasteringSettings {
    double targetLufs = -9.0;    // integrated loudness wanted
    double ceilingDbtp = -1.0;   // true peak never above this
    double maxLimitingDb = 4.0;  // the limiter takes at most this much off any peak
    // A gentle compressor before the gain, for material with a high crest factor (rendered
    // note data); off for recordings that were mastered already.
    bool compress = true;
    float compressThresholdDb = 2.0f;  // above the song's integrated loudness
    float compressRatio = 6.0f;
    float compressAttackMs = 0.3f;
    float compressReleaseMs = 30.0f;
    float limiterLookAheadMs = 5.0f;
    float limiterReleaseMs = 80.0f;
};

struct Loudness {
    double integratedLufs = -70.0;  // -70 (the gate) for silence
    double truePeakDbtp = -200.0;
};

struct MasteringResult {
    bool ok = false;           // false for silence or a measurement that failed: audio untouched
    Loudness before, after;
    double gainDb = 0.0;       // gain put on after the compressor
    double limitingDb = 0.0;   // the most the limiter took off a peak
    double shortfallLu = 0.0;  // how far below the target the song stays, to keep within maxLimitingDb
    bool capBound = false;     // the limiter took all of maxLimitingDb: the song cannot come louder
};

class Mastering {
public:
    // EBU R128 integrated loudness and true peak of the whole clip.
    static Loudness Measure(const AudioData& audio);
    // The loudest 400 ms window (momentary loudness, read every 100 ms), for short effects;
    // -70 for silence. A clip shorter than a window is measured padded with silence.
    static double MaxMomentaryLufs(const AudioData& audio);
    // Compressor (when asked), gain to the target, then a look-ahead limiter to the ceiling.
    // A song that would need more than maxLimitingDb of limiting stays that much quieter.
    static MasteringResult Master(AudioData& audio, const MasteringSettings& settings = {});
};

// Loudness of a sound given block by block.
class LoudnessMeter {
public:
    // Without the true peak (`truePeak` false) the meter skips its oversampling.
    LoudnessMeter(int channels, int frequency, bool truePeak = true);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;
    void Add(const float* interleaved, int64_t frames);
    Loudness Result() const;  // integrated loudness and true peak of what was given

private:
    void* state = nullptr;  // ebur128_state*
    int channelCount;
};

// Mastering of a song too long to hold whole, after a pass that measured it: the gain to the
// target and the look-ahead limiter, block by block, handed on with the look-ahead's delay. The
// limiter holds the peaks between samples too (interpolated four times). No compressor
// (recordings come mastered). A song whose peaks would take more than maxLimitingDb stays that
// much quieter, and its result says the cap bound.
class StreamMaster {
public:
    // With `source` (the song as it is fed, or close to it), the gain is found on trial passes
    // over it, each limited and measured with nothing kept: limiting lowers the loudness, so the
    // gain is raised until the limited song meets the target or the limiter reaches its cap
    // exactly. Without it, one estimate from `measured`, with margins for the cap.
    StreamMaster(int channels, int frequency, const Loudness& measured, const MasteringSettings& settings,
                 SampleStream::Sink out, SampleStream* source = nullptr);
    ~StreamMaster();
    void Add(const float* interleaved, int64_t frames);
    // Hands on the last frames; what was done, measured on the frames handed on.
    MasteringResult Finish();

private:
    struct Trial {
        double lufs;    // integrated loudness after the limiter
        double peakDb;  // the highest peak between samples before the limiter, at unity gain
    };
    // The source limited at `gainDb` and measured, nothing handed on.
    static Trial Try(SampleStream& source, const MasteringSettings& s, double gainDb);
    StreamMaster(int channels, int frequency, const MasteringSettings& settings, double gainDb, bool truePeak);
    void Setup(int frequency, const MasteringSettings& settings);
    void Step(const float* frame);  // one frame in (null: past the end)
    float PeakBetween(long long j) const;  // the peak around frame j, between samples too
    int ch;
    SampleStream::Sink sink;
    MasteringResult result;
    float gain = 1.0f, ceiling = 1.0f;
    long long w = 1, in = 0, handed = 0;
    double release = 0.0, smoothed = 1.0, trailSum = 0.0, least = 1.0, targetLufs = -9.0;
    bool capAtGain = false;                         // the gain stands where the cap binds
    float loudestPeak = 0.0f;                       // the highest peak seen before the limiter, gained
    bool started = false;
    std::vector<float> ring;                        // the last frames, gained
    long long ringFrames = 1;
    std::vector<float> taps;                        // interpolation at 1/4, 2/4, 3/4 between samples
    std::vector<double> trail;
    std::deque<std::pair<long long, double>> window;
    std::vector<float> outBlock;
    std::unique_ptr<LoudnessMeter> after;
};

}  // namespace engine

// Loudness of prepared music: EBU R128 measurement (integrated loudness, true peak) and the
// mastering chain that brings a song to a target loudness under a true-peak ceiling.
#pragma once
#include "engine/audio/AudioFile.h"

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

}  // namespace engine

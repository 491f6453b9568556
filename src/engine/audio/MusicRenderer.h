// Renders note and drum scores to stereo samples with FluidSynth and a General MIDI sound
// font. The same score always gives the same samples; every note starts on its exact frame.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct ScoreNote {
    double startBeat = 0.0;
    double lengthBeats = 1.0;
    int key = 60;        // MIDI key
    int velocity = 100;  // 1 … 127
};

struct ScoreTrack {
    int program = 0;      // General MIDI program (ignored for drums)
    bool drums = false;   // plays on the percussion channel
    int volume = 100;     // channel volume 0 … 127
    int pan = 64;         // 0 left … 127 right
    int reverb = 40;      // reverb send 0 … 127
    int chorus = 0;       // chorus send 0 … 127
    std::vector<ScoreNote> notes;
};

struct Score {
    double bpm = 120.0;
    double lengthBeats = 16.0;  // the clip ends here, plus tailSeconds of ring-out
    double tailSeconds = 0.0;
    float peak = 0.89f;         // the loudest sample is scaled to this (0: no scaling)
    std::vector<ScoreTrack> tracks;
};

class MusicRenderer {
public:
    // Keeps a sound font's samples loaded while it lives. FluidSynth shares the samples of one
    // file among the synths of a process while one of them holds them, so each rendering made
    // meanwhile loads only the font's presets instead of all its samples again.
    class FontHold;

    static constexpr int frequency = 44100;
    // Fifteen melodic channels besides the percussion channel.
    static constexpr int maxTracks = 15;

    // The General MIDI sound font of the system (fluid-soundfont-gm).
    static std::string DefaultSoundFont();
    // The clip length of a score in frames, without rendering it.
    static long long LengthFrames(const Score& score);

    // Interleaved stereo at `frequency`; empty (and one log line) when the sound font cannot
    // be loaded or the score has more tracks than channels. Safe to call from several threads.
    // `framesDone`, when given, grows by each block of frames as it is rendered; `cancel`, when
    // set, stops the rendering within a block and gives an empty result.
    static std::vector<float> Render(const Score& score, const std::string& soundFont,
                                     std::atomic<long long>* framesDone = nullptr,
                                     const std::atomic<bool>* cancel = nullptr);
    // Loads the sound font and keeps it until the last copy is dropped; null (and one log
    // line) when it cannot be loaded. Renderings work without it, loading the font each time.
    static std::shared_ptr<FontHold> HoldSoundFont(const std::string& soundFont);
};

}  // namespace engine

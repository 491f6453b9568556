// The voice engine behind AudioSource and AudioMixerGroup: a fixed pool of voices and groups,
// summed block by block into the device's stereo float output at 48 kHz.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/DeviceClock.h"

namespace engine {

class AudioClip;
class AudioStream;
class PitchShifter;

class Mixer {
public:
    static constexpr int outputRate = 48000;
    static constexpr int outputChannels = 2;
    static constexpr int maxVoices = 256;
    static constexpr int maxGroups = 16;
    static constexpr int maxBlock = 1024;
    static constexpr float maxPitch = 4.0f;

    struct VoiceId {
        uint32_t index = 0;
        uint32_t generation = 0;  // 0: no voice
        explicit operator bool() const { return generation != 0; }
    };
    struct VoiceState {
        bool playing = false;  // started (or waiting out its delay) and not paused
        bool paused = false;
        double seconds = 0.0;  // the position that is being heard
        int64_t samples = 0;
    };

    static Mixer& Get();

    // ---- Main thread ----
    VoiceId CreateVoice();  // an invalid id when the pool is full (logged once)
    void DestroyVoice(VoiceId v);
    void SetClip(VoiceId v, std::shared_ptr<AudioClip> clip);
    void SetParams(VoiceId v, float volume, float pitch, bool loop, bool mute);
    void SetGroup(VoiceId v, int group);
    // Starts after `delayFrames` output frames, from the position set while it was stopped,
    // otherwise from the beginning (a playing voice restarts).
    void Play(VoiceId v, int64_t delayFrames);
    void Pause(VoiceId v);
    void UnPause(VoiceId v);
    void Stop(VoiceId v);
    void SetPosition(VoiceId v, double sourceFrames);
    VoiceState State(VoiceId v) const;

    int CreateGroup();  // -1 when the pool is full
    void DestroyGroup(int group);
    void SetGroupVolume(int group, float volume);
    void SetGroupPitchShift(int group, float pitchShift);
    // Measures the pitch shift's timing on a thread of its own, so that a later
    // SetGroupPitchShift to it costs the main thread nothing.
    void PrepareGroupPitchShift(float pitchShift);
    int GroupLatency(int group) const;  // output frames the group's effect delays its sound
    // Frames mixed since start-up and the steady-clock time of the last device render.
    void OutputClock(int64_t& frames, int64_t& nanos) const;

    // The voice whose heard position the frame clock follows (one at a time; off: none).
    void SetClockReference(VoiceId v, bool on);
    struct ReferenceState {
        bool present = false;  // the reference is being heard: playing, not paused, started
        double seconds = 0.0;  // its heard position ÷ its pitch at the moment asked for
        uint32_t epoch = 0;    // raised by each start or seek of the reference
        bool seat = false;     // that start came with the frame's engine time (a real device)
        double seatSeconds = 0.0;     // where the start meant the reference to stand ...
        double seatEngineTime = 0.0;  // ... at this engine time
    };
    ReferenceState Reference(int64_t nanos) const;
    // The moment (steady clock) and engine time of the frame under way: what the frame starts,
    // it means from that moment, however far into the frame's work the request comes.
    void SetFrameStamp(int64_t nanos, double engineTime);
    // The device's frames per second ÷ outputRate, from its callbacks (0 until known).
    double DeviceRate() const;
    // Frames the device's line stands past the frames rendered so far at `nanos` (false until
    // the line has settled): a sound server's latency reading is taken against it.
    bool LineAheadOfRender(int64_t nanos, double& frames, int64_t& rendered) const;
    bool RealtimeClock() const;
    // The steady clock (nanoseconds) every real-time stamp reads; tests give a simulated one.
    static int64_t NowNanos();
    static void SetSteadyClock(int64_t (*clock)());  // null: the system's steady clock

    // Frames between mixing and hearing (device buffer, user's offset); positions lead by this.
    // On a device a change keeps the sound written so far: playing voices are heard that much
    // later (earlier), not skipped ahead.
    void SetOutputLatency(int frames);
    // Streams wait for their worker instead of reading silence (virtual device: exact runs).
    void SetBlockingStreams(bool on);
    // The device mixes in bursts: report positions moved on by the time since the last burst.
    void SetRealtimeClock(bool on);
    // The device went on after a pause: its callbacks stood still meanwhile, so its line starts
    // afresh from the next one (a line through both sides of the gap misplaces the output).
    void RestartDeviceLine();

    // ---- Audio thread ----
    // Mixes `frames` interleaved stereo frames into `out`. Allocation-free.
    void Render(float* out, int frames);
    // The same for a device callback at steady-clock `nanos` (a real-time clock given by tests).
    void Render(float* out, int frames, int64_t nanos);

private:
    struct Voice {
        uint32_t generation = 0;
        bool used = false;
        std::shared_ptr<AudioClip> clip;      // main thread only; keeps `data` alive
        std::shared_ptr<AudioStream> stream;  // main thread only
        const float* data = nullptr;
        AudioStream* reader = nullptr;
        int channels = 1;
        int64_t frames = 0;
        int frequency = outputRate;
        double pos = 0.0;  // heard position in clip frames
        // pos = basePos + stepsSinceBase × baseRate: computed, not summed, so that long songs do
        // not drift and a 100 s song ends after exactly 100 s of output.
        double basePos = 0.0;
        double baseRate = 0.0;
        int64_t stepsSinceBase = 0;
        float volume = 1.0f, pitch = 1.0f;
        bool loop = false, mute = false;
        bool playing = false, paused = false, seekPending = false;
        int64_t delay = 0;
        // Steady-clock time of the Play request on a real device (0: none pending): the first
        // block that mixes the voice starts it where the request meant, not a buffer late.
        int64_t requestNanos = 0;
        int64_t seekNanos = 0;    // the same for a seek while playing
        bool wholeStart = false;  // not the clock reference: its sound plays whole, not cut to the clock
        int group = -1;
    };
    struct Group {
        bool used = false;
        float volume = 1.0f;
        float pitchShift = 1.0f;
        bool shifting = false;
        int latency = 0;
        std::unique_ptr<PitchShifter> shifter;
        std::array<float, maxBlock * outputChannels> buffer{};
    };

    Mixer();
    ~Mixer();
    Voice* Find(VoiceId v);
    const Voice* Find(VoiceId v) const;
    double LeadFrames(const Voice& v) const;
    static void Rebase(Voice& v);  // output frames the read position runs ahead
    void RenderBlock(float* out, int frames);
    void MixVoice(Voice& v, float* master, int frames, int blockStart);
    static void CatchUp(Voice& v, int64_t frames);  // moves a voice on by output frames not mixed
    void RenderAt(float* out, int frames, int64_t startNanos, int64_t endNanos);
    // Output frames the current block's first frame stands past the moment `nanos`.
    int64_t LateFrames(int64_t nanos) const;
    int64_t RequestNanos() const;
    double HeardPosition(const Voice& v, int64_t nanos) const;
    bool IsReference(VoiceId v) const { return reference && v.index == reference.index && v.generation == reference.generation; }
    void NoteReferenceStart(const Voice& v, int64_t delayFrames);

    mutable std::mutex mutex;
    std::vector<Voice> voices;
    std::vector<std::unique_ptr<Group>> groups;
    int outputLatency = 0;
    bool blockingStreams = true;
    bool realtimeClock = false;
    bool warnedFull = false;
    int64_t lastRenderNanos = 0;
    int64_t renderStartNanos = 0;  // steady clock at the start of the device's current render
    int blockStart = 0;            // output frames of the current render before this block
    int lastBlockFrames = 0;
    int64_t renderedFrames = 0;
    DeviceClock deviceClock;
    VoiceId reference;
    uint32_t referenceEpoch = 0;
    bool seatValid = false;
    double seatSeconds = 0.0, seatEngineTime = 0.0;
    int64_t frameNanos = 0;
    double frameEngineTime = 0.0;
};

}  // namespace engine

// A component that plays an AudioClip: play, play after a delay, pause, stop, position,
// pitch (by resampling), volume, loop, mute and the mixer group its sound goes through.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioClip;
class AudioMixerGroup;

class AudioSource : public ComponentT<AudioSource> {
    BEATROLL_COMPONENT(AudioSource)
    // Plays the clip by itself when the component starts.
    bool playOnAwake = true;

    AudioSource() = default;
    AudioSource(const AudioSource& other);  // same settings, a voice of its own, not playing
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return currentClip; }
    void SetClip(std::shared_ptr<AudioClip> clip);  // stops what was playing
    float volume() const { return currentVolume; }
    void SetVolume(float v);  // 0 … 1
    float pitch() const { return currentPitch; }
    void SetPitch(float p);  // playback speed and pitch together, 0 … 4
    bool loop() const { return looping; }
    void SetLoop(bool on);
    bool mute() const { return muted; }
    void SetMute(bool on);
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return group; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> g);  // null: straight to the output
    // The frame clock follows this source's heard position while it plays (the music; one source
    // at a time, the last set). A copy does not take it over.
    bool clockReference() const { return isClockReference; }
    void SetClockReference(bool on);

    // Plays from the beginning (or from a position set while stopped); a playing source restarts.
    void Play();
    // The same, starting `seconds` of real time from now, to the sample.
    void PlayDelayed(float seconds);
    void Pause();
    void UnPause();
    void Stop();
    // True from Play until the end of a clip that does not loop, Pause or Stop (also while
    // a delayed start is still waiting).
    bool isPlaying() const;
    // The position being heard, in seconds and in clip samples.
    float time() const;
    void SetTime(float seconds);
    int64_t timeSamples() const;
    void SetTimeSamples(int64_t samples);

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    bool EnsureVoice();
    void PushParams();

    std::shared_ptr<AudioClip> currentClip;
    std::shared_ptr<AudioMixerGroup> group;
    float currentVolume = 1.0f;
    float currentPitch = 1.0f;
    bool looping = false;
    bool muted = false;
    bool isClockReference = false;
    Mixer::VoiceId voice;
};

}  // namespace engine

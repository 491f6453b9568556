/*
 * Keeps a source's settings on the component and mirrors them into a voice of the shared Mixer,
 * which holds the play state and position. EnsureVoice makes the voice on first need and hands it
 * everything stored so far, so volume, pitch, loop, mute and group may be set before there is one.
 * After that the setters pass their changes on at once.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Reflect.h"

namespace engine {

// The voice and the clock flag are left out and take their defaults: with a shared voice, one
// source's destructor would destroy the other's.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentT<AudioSource>(other),
      playOnAwake(other.playOnAwake),
      currentClip(other.currentClip),
      group(other.group),
      currentVolume(other.currentVolume),
      currentPitch(other.currentPitch),
      looping(other.looping),
      muted(other.muted) {}

AudioSource::~AudioSource() { Mixer::Get().DestroyVoice(voice); }

bool AudioSource::EnsureVoice() {
    if (voice) return true;
    voice = Mixer::Get().CreateVoice();
    if (!voice) return false;
    Mixer::Get().SetClip(voice, currentClip);
    PushParams();
    Mixer::Get().SetGroup(voice, group ? group->Slot() : -1);
    if (isClockReference) Mixer::Get().SetClockReference(voice, true);
    return true;
}

void AudioSource::PushParams() {
    if (voice) Mixer::Get().SetParams(voice, currentVolume, currentPitch, looping, muted);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    currentClip = std::move(clip);
    // The voice is made now so that a streamed clip starts decoding before it is played.
    if (currentClip || voice)
        if (EnsureVoice()) Mixer::Get().SetClip(voice, currentClip);
}

void AudioSource::SetVolume(float v) {
    // std::clamp lets a NaN through, so a value that is not finite keeps the old volume; 1.5
    // becomes 1.
    currentVolume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : currentVolume;
    PushParams();
}

void AudioSource::SetPitch(float p) {
    currentPitch = std::isfinite(p) ? std::clamp(p, 0.0f, Mixer::maxPitch) : currentPitch;
    PushParams();
}

void AudioSource::SetLoop(bool on) {
    looping = on;
    PushParams();
}

void AudioSource::SetMute(bool on) {
    muted = on;
    PushParams();
}

void AudioSource::SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> g) {
    group = std::move(g);
    // -1 stands for no group. Without a voice the group is just stored, and EnsureVoice sends it
    // later.
    if (voice) Mixer::Get().SetGroup(voice, group ? group->Slot() : -1);
}

void AudioSource::Play() { PlayDelayed(0.0f); }

void AudioSource::PlayDelayed(float seconds) {
    // Like the rest of a disabled component, a disabled source does not play; no clip plays nothing.
    if (!currentClip || !isActiveAndEnabled() || !EnsureVoice()) return;
    Audio::Join();
    // A negative or non-finite delay starts at once. The delay counts output frames, not clip
    // samples: 0.5 s is half of Mixer::outputRate.
    double frames = std::isfinite(seconds) ? std::max(0.0, static_cast<double>(seconds)) * Mixer::outputRate : 0.0;
    Mixer::Get().Play(voice, static_cast<int64_t>(std::llround(frames)));
}

void AudioSource::Pause() { Mixer::Get().Pause(voice); }
void AudioSource::UnPause() { Mixer::Get().UnPause(voice); }
void AudioSource::Stop() { Mixer::Get().Stop(voice); }

bool AudioSource::isPlaying() const { return Mixer::Get().State(voice).playing; }

float AudioSource::time() const { return static_cast<float>(Mixer::Get().State(voice).seconds); }

void AudioSource::SetTime(float seconds) {
    if (!currentClip || !std::isfinite(seconds) || !EnsureVoice()) return;
    // Positions count clip samples at the clip's own rate: 2 s into a 44100 Hz clip is 88200.
    Mixer::Get().SetPosition(voice, static_cast<double>(seconds) * currentClip->frequency());
}

int64_t AudioSource::timeSamples() const { return Mixer::Get().State(voice).samples; }

void AudioSource::SetTimeSamples(int64_t samples) {
    if (!currentClip || !EnsureVoice()) return;
    Mixer::Get().SetPosition(voice, static_cast<double>(samples));
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::SetClockReference(bool on) {
    isClockReference = on;
    // The flag is already set, so a voice made here gets it from EnsureVoice; switching off makes
    // no voice.
    if (on) EnsureVoice();
    if (voice) Mixer::Get().SetClockReference(voice, on);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Mixer::Get().DestroyVoice(voice);
    // Cleared so that the destructor, which runs later, does not pass on an id already destroyed.
    voice = {};
}

void AudioSource::Reflect(Reflector& r) {
    r.Field("clip", currentClip ? currentClip->name() : std::string());
    r.Field("isPlaying", isPlaying());
    r.Field("time", time());
    r.Field("volume", currentVolume);
    r.Field("pitch", currentPitch);
    r.Field("loop", looping);
    r.Field("mute", muted);
    r.Field("clockReference", isClockReference);
}

}  // namespace engine

/*
 * Gives a mixer group named parameters, pitch shift and volume, on top of a slot in the Mixer. The
 * slot is taken on construction and given back on destruction. SetFloat limits a value, remembers
 * it and sends it to the Mixer; GetFloat answers from the remembered copy without asking the
 * Mixer.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<AudioMixerGroup> AudioMixerGroup::Create(std::string name) {
    return std::shared_ptr<AudioMixerGroup>(new AudioMixerGroup(std::move(name)));
}

AudioMixerGroup::AudioMixerGroup(std::string name) : groupName(std::move(name)), slot(Mixer::Get().CreateGroup()) {}

AudioMixerGroup::~AudioMixerGroup() { Mixer::Get().DestroyGroup(slot); }

// Changes neither the group's slot nor its stored value, and ignores other parameters without a
// log line.
void AudioMixerGroup::Prepare(std::string_view parameter, float value) {
    if (parameter == pitchShiftParameter && std::isfinite(value)) Mixer::Get().PrepareGroupPitchShift(value);
}

bool AudioMixerGroup::SetFloat(std::string_view parameter, float value) {
    // Has to come before the clamps, since std::clamp lets NaN through.
    if (!std::isfinite(value)) {
        Log::Info("audio: mixer group \"{}\": {} must be a number", groupName, parameter);
        return false;
    }
    if (parameter == pitchShiftParameter) {
        // Out-of-range values are limited, not refused: the call still returns true, and GetFloat
        // then gives the limited value. A volume of 1.5 reads back as 1.
        pitchShift = std::clamp(value, 1.0f / Mixer::maxPitch, Mixer::maxPitch);
        Mixer::Get().SetGroupPitchShift(slot, pitchShift);
        return true;
    }
    if (parameter == volumeParameter) {
        volume = std::clamp(value, 0.0f, 1.0f);
        Mixer::Get().SetGroupVolume(slot, volume);
        return true;
    }
    Log::Info("audio: mixer group \"{}\" has no parameter \"{}\"", groupName, parameter);
    return false;
}

bool AudioMixerGroup::GetFloat(std::string_view parameter, float& value) const {
    if (parameter == pitchShiftParameter) value = pitchShift;
    else if (parameter == volumeParameter) value = volume;
    else return false;
    return true;
}

float AudioMixerGroup::LatencySeconds() const {
    // The Mixer counts latency in output frames; the cast before the division keeps the fraction
    // of a second.
    return static_cast<float>(Mixer::Get().GroupLatency(slot)) / Mixer::outputRate;
}

}  // namespace engine

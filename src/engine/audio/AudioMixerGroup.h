// A mixer group that sources route their output to: a volume and an exposed "pitchShift"
// parameter (pitch change that keeps the length, done with SoundTouch).
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioMixerGroup {
public:
    static constexpr const char* pitchShiftParameter = "pitchShift";
    static constexpr const char* volumeParameter = "volume";

    static std::shared_ptr<AudioMixerGroup> Create(std::string name = "Master");
    ~AudioMixerGroup();
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& name() const { return groupName; }
    // Exposed parameters: "pitchShift" (0.25 … 4, 1 = off) and "volume" (0 … 1). An unknown
    // name logs one line and returns false, changing nothing.
    bool SetFloat(std::string_view parameter, float value);
    bool GetFloat(std::string_view parameter, float& value) const;
    // Readies the effect for a value set later (a "pitchShift" is measured in the background);
    // changes nothing that is heard.
    void Prepare(std::string_view parameter, float value);
    // Seconds by which the pitch shift delays the sound (compensated in play positions).
    float LatencySeconds() const;

    int Slot() const { return slot; }  // mixer internals

private:
    explicit AudioMixerGroup(std::string name);
    std::string groupName;
    int slot = -1;
    float pitchShift = 1.0f;
    float volume = 1.0f;
};

}  // namespace engine

// The options panel: sound and music volume sliders and the audio offset, restored from saved
// progress and handed to the music player on every change; calibration and privacy buttons.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioHandler.h"
#include "game/ui/ButtonField.h"
#include "game/core/RunMenus.h"

namespace game {

class OptionsMenu : public engine::ComponentT<OptionsMenu>, public ResettableMenu {
    BEATROLL_COMPONENT(OptionsMenu)
    static inline OptionsMenu* instance = nullptr;
    static constexpr float defaultSoundVolume = AudioHandler::defaultSoundVolume;
    static constexpr float defaultMusicVolume = AudioHandler::defaultMusicVolume;
    static constexpr const char* defaultPrivacyPolicyUrl = "https://beatroll.example/privacy";
    static constexpr const char* audioOffsetKey = "audioOffsetMs";
    static constexpr const char* countInKey = "countIn";

    engine::Handle<engine::Slider> soundSlider;
    engine::Handle<engine::Slider> musicSlider;
    engine::Handle<ButtonField> privacyPolicy;
    engine::Handle<ButtonField> calibrate;       // opens the calibration screen
    engine::Handle<engine::Text> audioOffsetText;  // "Audio offset" and its value
    engine::Handle<ButtonField> countInToggle;     // turns the count-in after a pause on and off
    engine::Handle<engine::Text> countInText;      // the toggle's "On" / "Off"
    // Continue after a pause counts three beats in before the run goes on (on unless turned off).
    bool countIn = true;
    // Milliseconds the music starts early (−300 … 300); from the store, else the device's latency.
    float audioOffsetMs = 0.0f;
    std::string privacyPolicyUrl = defaultPrivacyPolicyUrl;  // a setting (see the scene)

    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void Clear() override;
    void OnSoundVolumeChanged(bool playClick = false);
    void OnMusicVolumeChanged(bool playClick = false);
    void OpenURL(int i);
    void Save();
    // The player's choice (calibration or --audio-offset): applied to the music and stored at once.
    void ChooseAudioOffset(float ms);
    // The toggle's press: the count-in on or off, stored at the next save like the volumes.
    void ToggleCountIn(int i);
    // What an absent key defaults to: the device's reported output latency, else 0.
    static float DefaultAudioOffsetMs();

private:
    void ApplyAudioOffset();
    void ShowCountIn();
};

}  // namespace game

// The options panel: sound and music volume sliders restored from saved progress and
// handed to the music player on every change, and the privacy policy button.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Slider.h"
#include "game/ui/ButtonField.h"

namespace game {

class OptionsMenu : public engine::ComponentT<OptionsMenu> {
    BEATROLL_COMPONENT(OptionsMenu)
    static inline OptionsMenu* instance = nullptr;
    static constexpr float defaultSoundVolume = 0.8f;
    static constexpr float defaultMusicVolume = 0.6f;
    static constexpr const char* defaultPrivacyPolicyUrl = "https://beatroll.example/privacy";

    engine::Handle<engine::Slider> soundSlider;
    engine::Handle<engine::Slider> musicSlider;
    engine::Handle<ButtonField> privacyPolicy;
    std::string privacyPolicyUrl = defaultPrivacyPolicyUrl;  // a setting (see the scene)

    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    void Clear();
    void OnSoundVolumeChanged(bool playClick = false);
    void OnMusicVolumeChanged(bool playClick = false);
    void OpenURL(int i);
    void Save();
};

}  // namespace game

#include "game/menus/OptionsMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/audio/AudioHandler.h"
#include "game/scene/Services.h"

namespace game {

void OptionsMenu::Start() {
    instance = this;
    auto& store = Services::Store();
    if (engine::Slider* s = soundSlider.Get()) s->SetValue(store.GetFloat("soundVolume", defaultSoundVolume), false);
    if (engine::Slider* s = musicSlider.Get()) s->SetValue(store.GetFloat("musicVolume", defaultMusicVolume), false);
    Clear();
    engine::Handle<OptionsMenu> self(this);
    if (ButtonField* bf = privacyPolicy.Get()) bf->StartMe([self](int i) { if (self) self->OpenURL(i); }, 0);
}

void OptionsMenu::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void OptionsMenu::Clear() {
    OnSoundVolumeChanged(false);
    OnMusicVolumeChanged(false);
    gameObject()->SetActive(false);
}

void OptionsMenu::OnSoundVolumeChanged(bool playClick) {
    AudioHandler* audio = AudioHandler::instance;
    if (!audio || !soundSlider) return;
    audio->SetSoundVolumes(soundSlider->value());
    if (playClick) audio->PlayClick();
}

void OptionsMenu::OnMusicVolumeChanged(bool playClick) {
    AudioHandler* audio = AudioHandler::instance;
    if (!audio || !musicSlider) return;
    audio->musicSliderValue = musicSlider->value();
    audio->SetMusicVolume(musicSlider->value());
    if (playClick) audio->PlayClick();
}

void OptionsMenu::OpenURL(int) {
    if (!Services::Browser().Open(privacyPolicyUrl)) engine::Log::Info("could not open the privacy policy page");
}

void OptionsMenu::Save() {
    auto& store = Services::Store();
    if (soundSlider) store.SetFloat("soundVolume", soundSlider->value());
    if (musicSlider) store.SetFloat("musicVolume", musicSlider->value());
}

void OptionsMenu::Reflect(engine::Reflector& r) {
    r.Field("soundVolume", soundSlider ? soundSlider->value() : 0.0f);
    r.Field("musicVolume", musicSlider ? musicSlider->value() : 0.0f);
    r.Ref("privacyPolicy", privacyPolicy);
    r.Ref("soundSlider", soundSlider);
    r.Ref("musicSlider", musicSlider);
    r.Field("privacyPolicyUrl", privacyPolicyUrl);
}

}  // namespace game

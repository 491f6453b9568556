/*
 * Moves the panel's settings between the saved store, the sliders and texts, and the audio
 * handler. Start reads the store and ends in Clear, which pushes the values out and hides the
 * panel. After that, volume and count-in changes stay in memory until Save, while an offset set
 * through ChooseAudioOffset is written at once. Audio calls are skipped when no AudioHandler
 * instance exists.
 */
#include "game/menus/OptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/audio/AudioHandler.h"
#include "game/core/GameFlags.h"
#include "game/core/Services.h"

namespace game {

void OptionsMenu::Start() {
    instance = this;
    auto& store = Services::Store();
    if (engine::Slider* s = soundSlider.Get()) s->SetValue(store.GetFloat("soundVolume", defaultSoundVolume), false);
    if (engine::Slider* s = musicSlider.Get()) s->SetValue(store.GetFloat("musicVolume", defaultMusicVolume), false);
    // An absent key takes the device default here without writing it; the next Save stores it, and
    // from then on the stored number wins over the device's latency.
    const float stored = store.GetFloat(audioOffsetKey, DefaultAudioOffsetMs());
    // NaN would pass through std::clamp unchanged, so a non-finite value becomes 0 first. With a
    // limit of 300, a stored 450 becomes 300.
    audioOffsetMs = std::isfinite(stored) ? std::clamp(stored, -AudioHandler::maxAudioOffsetMs, AudioHandler::maxAudioOffsetMs) : 0.0f;
    if (stored != audioOffsetMs) engine::Log::Warning("audio offset: stored {} ms is out of range, using {} ms", stored, audioOffsetMs);
    // Goes through the storing path, so an offset given by flag replaces the saved one for later
    // launches too.
    if (auto flag = GameFlags::Current().audioOffsetMs) ChooseAudioOffset(*flag);
    countIn = store.GetInt(countInKey, 1) != 0;
    // Must follow the restoring above, since it hands the sliders' values and the offset to the
    // audio handler.
    Clear();
    // The callbacks hold a handle, not `this`, and test it, so a press after the menu is gone does
    // nothing.
    engine::Handle<OptionsMenu> self(this);
    if (ButtonField* bf = privacyPolicy.Get()) bf->StartMe([self](int i) { if (self) self->OpenURL(i); }, 0);
    if (ButtonField* bf = countInToggle.Get()) bf->StartMe([self](int i) { if (self) self->ToggleCountIn(i); }, 0);
}

float OptionsMenu::DefaultAudioOffsetMs() {
    const platform::DeviceInfo& device = Services::Device();
    if (!device.OutputLatencyKnown()) return 0.0f;
    return std::min(static_cast<float>(device.OutputLatencyMs()), AudioHandler::maxAudioOffsetMs);
}

void OptionsMenu::ChooseAudioOffset(float ms) {
    audioOffsetMs = std::isfinite(ms) ? std::clamp(ms, -AudioHandler::maxAudioOffsetMs, AudioHandler::maxAudioOffsetMs) : 0.0f;
    Services::Store().SetFloat(audioOffsetKey, audioOffsetMs);
    ApplyAudioOffset();
}

void OptionsMenu::ApplyAudioOffset() {
    if (AudioHandler* audio = AudioHandler::instance) audio->SetAudioOffset(audioOffsetMs);
    if (engine::Text* t = audioOffsetText.Get()) t->text = fmt::format("Audio offset: {:+.0f} ms", audioOffsetMs);
}

void OptionsMenu::ToggleCountIn(int) {
    countIn = !countIn;
    ShowCountIn();
    if (AudioHandler* audio = AudioHandler::instance) audio->PlayClick();
}

void OptionsMenu::ShowCountIn() {
    if (engine::Text* t = countInText.Get()) t->text = countIn ? "On" : "Off";
}

void OptionsMenu::OnDestroy() {
    // Leaves the pointer alone if another instance has already taken it over.
    if (instance == this) instance = nullptr;
}

// Resets no setting to its default: it applies the current values again without a click, then
// hides the panel.
void OptionsMenu::Clear() {
    OnSoundVolumeChanged(false);
    OnMusicVolumeChanged(false);
    ApplyAudioOffset();
    ShowCountIn();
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

// A missing slider leaves its stored volume as it was instead of overwriting it with 0.
void OptionsMenu::Save() {
    auto& store = Services::Store();
    if (soundSlider) store.SetFloat("soundVolume", soundSlider->value());
    if (musicSlider) store.SetFloat("musicVolume", musicSlider->value());
    store.SetFloat(audioOffsetKey, audioOffsetMs);
    store.SetInt(countInKey, countIn ? 1 : 0);
}

void OptionsMenu::Reflect(engine::Reflector& r) {
    r.Field("soundVolume", soundSlider ? soundSlider->value() : 0.0f);
    r.Field("musicVolume", musicSlider ? musicSlider->value() : 0.0f);
    r.Field("audioOffsetMs", audioOffsetMs);
    r.Ref("privacyPolicy", privacyPolicy);
    r.Ref("calibrate", calibrate);
    r.Ref("countInToggle", countInToggle);
    r.Field("countIn", countIn);
    r.Ref("soundSlider", soundSlider);
    r.Ref("musicSlider", musicSlider);
    r.Field("privacyPolicyUrl", privacyPolicyUrl);
    r.Field("shown", gameObject() && gameObject()->activeSelf());  // the panel is open
}

}  // namespace game

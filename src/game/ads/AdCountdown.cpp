/*
 * Counts a revive offer down once per frame and ends it in one of two ways: running out brings in
 * the end buttons, a completed ad opens the reviving screen. A negative `time` is the idle state,
 * in which Step does nothing.
 */
#include "game/ads/AdCountdown.h"

#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/ads/Ader.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
#include "game/core/Menu.h"

namespace game {

void AdCountdown::Start() { instance = this; }

void AdCountdown::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AdCountdown::StartMe() {
    if (ButtonField* b = bf.Get()) {
        // The button keeps this callback, so it holds a handle that is checked at each press
        // instead of a bare `this`.
        engine::Handle<AdCountdown> self(this);
        b->StartMe([self](int i) { if (self) self->PlayAd(i); }, 0);
        b->playClick = false;
    }
}

void AdCountdown::StartCountdown(float t) {
    time = t;
    // Stepping at once puts the number on the label without waiting for the next Update.
    Step();
}

void AdCountdown::Update() { Step(); }

void AdCountdown::Step() {
    if (time < 0.0f) return;
    time -= engine::Time::deltaTime;
    engine::Text* label = text.Get();
    if (time < 0.0f) {
        if (label) label->text = std::to_string(0);  // (assigning a literal trips a false GCC 12 -Wrestrict)
        if (engine::Animator* a = anim.Get()) a->SetTrigger("Out");
        if (Menu* menu = Menu::instance) menu->EndButtonsIn();
        return;
    }
    // Rounds up for display: 4.2 shows 5 and 0.3 shows 1, so 0 appears only at the end.
    if (label) label->text = std::to_string(static_cast<int>(time) + 1);
}

void AdCountdown::PlayAd(int) {
    const bool endless = AudioHandler::instance && AudioHandler::instance->endlessMode;
    Mess::SendSongEvent("song_revive", {{"is_endless", static_cast<int64_t>(endless ? 1 : 0)}});
    if (AudioHandler::instance) AudioHandler::instance->InitializeRevival();
    if (Ader* ader = Ader::instance) ader->WatchRewardedAd([] {
            if (AdCountdown* c = AdCountdown::instance) c->OnCompleteVideoAds();
        });
}

void AdCountdown::OnCompleteVideoAds() {
    // Goes idle first, so Step cannot bring in the end buttons as well.
    time = -1.0f;
    if (engine::Animator* a = anim.Get()) a->SetTrigger("AllOut");
    if (Menu* menu = Menu::instance) menu->ShowRevivingScreen();
}

void AdCountdown::Reflect(engine::Reflector& r) {
    r.Ref("bf", bf);
    r.Field("time", time);
    r.Field("shown", text ? text->text : std::string());
}

}  // namespace game

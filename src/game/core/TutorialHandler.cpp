/*
 * Turns one pointer's press state into running or frozen play. Update compares that state with
 * holding and acts only when they differ, so triggers, music and time scale switch once per press
 * or lift. StartMe publishes the instance and shows the intro before any of this.
 */
#include "game/core/TutorialHandler.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/core/Services.h"

namespace game {
namespace {
void Music(const Link<RunMusic>& music, bool play) {
    if (RunMusic* m = music.Live()) m->PauseMusic(!play);
}
void IntroTrigger(const engine::Handle<engine::GameObject>& intro, const char* trigger) {
    if (engine::GameObject* go = intro.Get())
        if (auto* a = go->GetComponent<engine::Animator>()) a->SetTrigger(trigger);
}
}  // namespace

void TutorialHandler::OnDestroy() {
    // Clears the pointer only while it still names this object, so a handler published later stays
    // reachable.
    if (instance == this) instance = nullptr;
}

void TutorialHandler::StartMe() {
    instance = this;
    fadeDuration = 0.1666666f;
    if (Menu* m = Menu::instance) m->PrepareForTutorial();
    if (engine::GameObject* go = intro.Get()) go->SetActive(true);
    Services::Store().SetInt("tutorialPlayed", 1);
}

void TutorialHandler::FadeIntro() {
    IntroTrigger(intro, "Out");
    // The rate is the reciprocal of the duration, about 6 for 0.1666666; Update passes it negated
    // to bring the arrows back.
    if (IntroArrows* a = arrows.Live()) a->SetFadeMultiplier(1.0f / fadeDuration);
    holding = true;
}

void TutorialHandler::Update() {
    if (!Mess::instance || !Mess::instance->isPlaying) return;
    const PointerHold* p = pointer.Get();
    // An unset pointer link counts as not touched.
    const bool touched = p && p->Held();
    if (touched && !holding) {
        FadeIntro();
        if (Menu* m = Menu::instance) m->AnimPost("Out");
        Music(music, true);
        engine::Time::timeScale = 1.0f;
    } else if (!touched && holding) {
        // Update has to keep running at time scale 0, because the touch that restores 1 is polled
        // here.
        engine::Time::timeScale = 0.0f;
        Music(music, false);
        if (Menu* m = Menu::instance) m->PostProcessingIn();
        IntroTrigger(intro, "In");
        if (engine::GameObject* go = intro.Get()) go->SetActive(true);
        if (IntroArrows* a = arrows.Live()) a->SetFadeMultiplier(-1.0f / fadeDuration);
        holding = false;
    }
}

void TutorialHandler::Reflect(engine::Reflector& r) {
    r.Field("holding", holding);
    r.Field("fadeDuration", fadeDuration);
}

}  // namespace game

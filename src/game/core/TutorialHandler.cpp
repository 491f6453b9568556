#include "game/core/TutorialHandler.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/gameplay/TouchDetector.h"
#include "game/core/Services.h"
#include "game/ui/IntroLineArrowHandler.h"

namespace game {
namespace {
void Music(bool play) {
    if (AudioHandler* a = AudioHandler::instance)
        if (engine::AudioSource* s = a->musicSource.Get()) {
            if (play) s->UnPause();
            else s->Pause();
        }
}
void IntroTrigger(const engine::Handle<engine::GameObject>& intro, const char* trigger) {
    if (engine::GameObject* go = intro.Get())
        if (auto* a = go->GetComponent<engine::Animator>()) a->SetTrigger(trigger);
}
}  // namespace

void TutorialHandler::OnDestroy() {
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
    if (IntroLineArrowHandler* arrows = IntroLineArrowHandler::instance) arrows->fadeMultiplier = 1.0f / fadeDuration;
    holding = true;
}

void TutorialHandler::Update() {
    if (!Mess::instance || !Mess::instance->isPlaying) return;
    const bool touched = TouchDetector::Tap();
    if (touched && !holding) {
        FadeIntro();
        if (Menu* m = Menu::instance) m->AnimPost("Out");
        Music(true);
        engine::Time::timeScale = 1.0f;
    } else if (!touched && holding) {
        engine::Time::timeScale = 0.0f;
        Music(false);
        if (Menu* m = Menu::instance) m->PostProcessingIn();
        IntroTrigger(intro, "In");
        if (engine::GameObject* go = intro.Get()) go->SetActive(true);
        if (IntroLineArrowHandler* arrows = IntroLineArrowHandler::instance) arrows->fadeMultiplier = -1.0f / fadeDuration;
        holding = false;
    }
}

void TutorialHandler::Reflect(engine::Reflector& r) {
    r.Field("holding", holding);
    r.Field("fadeDuration", fadeDuration);
}

}  // namespace game

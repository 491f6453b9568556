/*
 * Switches off the UI camera's object if the world screen is up, then its own object.
 * RegisterEvents ties this to the animation event, so it must run before that event is due.
 */
#include "game/ui/TransitionSkybox.h"

#include "engine/anim/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "game/core/Menu.h"

namespace game {

void TransitionSkybox::Disable() {
    if (Menu* menu = Menu::instance; menu && menu->inWorldScreen)
        if (engine::GameObject* cameraUI = menu->CameraUI.Get()) cameraUI->SetActive(false);
    gameObject()->SetActive(false);
}

void TransitionSkybox::RegisterEvents() {
    engine::AnimationEvents::Register<TransitionSkybox>("Disable", [](TransitionSkybox& t, const engine::AnimEvent&) { t.Disable(); });
}

}  // namespace game

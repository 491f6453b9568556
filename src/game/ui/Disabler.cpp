/*
 * Lets the animation event "Disable" deactivate the component's game object, which is kept and can
 * be switched on again.
 */
#include "game/ui/Disabler.h"

#include "engine/anim/AnimationEvents.h"
#include "engine/core/GameObject.h"

namespace game {

void Disabler::Disable() { gameObject()->SetActive(false); }

void Disabler::RegisterEvents() {
    engine::AnimationEvents::Register<Disabler>("Disable", [](Disabler& d, const engine::AnimEvent&) { d.Disable(); });
}

}  // namespace game

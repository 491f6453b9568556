/*
 * Ties the animation event "Destroy" to the removal of the whole game object, not just of this
 * component.
 */
#include "game/ui/Destroyer.h"

#include "engine/anim/AnimationEvents.h"
#include "engine/core/GameObject.h"

namespace game {

void Destroyer::Destroy() { engine::Destroy(gameObject()); }

void Destroyer::RegisterEvents() {
    engine::AnimationEvents::Register<Destroyer>("Destroy", [](Destroyer& d, const engine::AnimEvent&) { d.Destroy(); });
}

}  // namespace game

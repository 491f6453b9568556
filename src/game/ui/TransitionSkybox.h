// End-of-animation hook of the transition picture: once it has slid away it switches itself
// off, and on the world screen the UI camera that showed it goes off too.
#pragma once
#include "engine/core/Component.h"

namespace game {

class TransitionSkybox : public engine::ComponentT<TransitionSkybox> {
    BEATROLL_COMPONENT(TransitionSkybox)
    void Disable();
    // Makes the animation event "Disable" call it.
    static void RegisterEvents();
};

}  // namespace game

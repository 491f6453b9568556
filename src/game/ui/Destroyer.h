// End-of-animation hook: an animation event destroys this object (one-shot effects).
#pragma once
#include "engine/core/Component.h"

namespace game {

class Destroyer : public engine::ComponentT<Destroyer> {
    BEATROLL_COMPONENT(Destroyer)
    void Destroy();
    // Makes the animation event "Destroy" call it.
    static void RegisterEvents();
};

}  // namespace game

// End-of-animation hook: an animation event switches this object off (panels after "Out").
#pragma once
#include "engine/core/Component.h"

namespace game {

class Disabler : public engine::ComponentT<Disabler> {
    BEATROLL_COMPONENT(Disabler)
    void Disable();
    // Makes the animation event "Disable" call it.
    static void RegisterEvents();
};

}  // namespace game

// End-of-animation hook of the blur-and-dim overlay: when its fade out ends the camera's
// post-processing goes off and the overlay switches itself off.
#pragma once
#include "engine/core/Component.h"

namespace game {

class PostProcessor : public engine::ComponentT<PostProcessor> {
    BEATROLL_COMPONENT(PostProcessor)
    void IsOut();
    // Makes the animation event "IsOut" call it.
    static void RegisterEvents();
};

}  // namespace game

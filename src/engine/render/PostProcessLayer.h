// The camera's screen effect: blurs and dims what the camera drew, while enabled. Put it on
// the camera's object; UI panels switch it on and off.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class PostProcessLayer : public ComponentT<PostProcessLayer> {
    BEATROLL_COMPONENT(PostProcessLayer)
    float blurRadius = 8.0f;  // pixels at a 1080-pixel-wide screen; scaled with the screen
    float dim = 0.35f;        // 0 = as drawn, 1 = black
};

}  // namespace engine

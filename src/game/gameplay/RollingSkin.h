// Spins a ball skin model at a fixed rate about its forward axis, on game time.
// `y` and `speed` are set in the scene.
#pragma once
#include "engine/core/Component.h"

namespace game {

class RollingSkin : public engine::ComponentT<RollingSkin> {
    BEATROLL_COMPONENT(RollingSkin)

    float y = 0.0f;        // degrees
    float speed = 180.0f;  // degrees per game second
    float addedRotation = 0.0f;

    void Update() override;
};

}  // namespace game

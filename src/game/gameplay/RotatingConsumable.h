// Keeps a coin's or gem's model turning about its up axis, 60 degrees per game second.
// It runs on game time, so it speeds up with the endless mode's multiplier.
#pragma once
#include "engine/core/Component.h"

namespace game {

class RotatingConsumable : public engine::ComponentT<RotatingConsumable> {
    BEATROLL_COMPONENT(RotatingConsumable)
    static constexpr float degreesPerSecond = 60.0f;

    float addedRotation = 0.0f;

    void Update() override;
};

}  // namespace game

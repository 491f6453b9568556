// The ball's inner child that spins to show the roll, at a rate matched to the road speed
// (slower than a true roll at high speeds, so it stays readable).
#pragma once
#include "engine/core/Component.h"

namespace game {

class PlayerShadow : public engine::ComponentT<PlayerShadow> {
    BEATROLL_COMPONENT(PlayerShadow)

    float addedRotation = 0.0f;
    bool isRolling = true;
    float normalRot = 0.0f;
    float perimeter = 0.0f;

    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe();
    void SetSpeed(float speed);
    void Clear();
};

}  // namespace game

/*
 * Spins the shadow child by a rate that SetSpeed derives from the road speed and the size StartMe
 * measures.
 */
#include "game/gameplay/PlayerShadow.h"

#include <cmath>
#include <numbers>

#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "game/gameplay/RunClock.h"

namespace game {

void PlayerShadow::StartMe() {
    const float half = 0.5f * transform()->localScale().y;
    perimeter = std::numbers::pi_v<float> * half * half;
    Clear();
}

void PlayerShadow::SetSpeed(float speed) {
    // Measures the size on first use; StartMe also runs Clear, so the angle goes back to zero.
    if (perimeter == 0.0f) StartMe();
    // A zero-sized shadow has no roll to show.
    if (perimeter == 0.0f) {
        normalRot = 0.0f;
        return;
    }
    // The first factor damps the rate: at speed 10 it is 10 / 20, half the undamped turn, and
    // growing speeds level off towards 3600 / perimeter.
    normalRot = 10.0f / (speed + 10.0f) * (speed * 360.0f / perimeter);
}

void PlayerShadow::Clear() {
    isRolling = true;
    transform()->SetLocalEulerAngles({0.0f, 180.0f, 90.0f});
    addedRotation = 0.0f;
}

void PlayerShadow::Update() {
    if (!isRolling) return;
    addedRotation = std::fmod(addedRotation + normalRot * RunClock::Delta(), 360.0f);
    transform()->SetLocalEulerAngles({-addedRotation, 180.0f, 90.0f});
}

void PlayerShadow::Reflect(engine::Reflector& r) {
    r.Field("isRolling", isRolling);
    r.Field("normalRot", normalRot);
    r.Field("perimeter", perimeter);
}

}  // namespace game

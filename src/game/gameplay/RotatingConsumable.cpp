#include "game/gameplay/RotatingConsumable.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "game/gameplay/RunClock.h"

namespace game {

void RotatingConsumable::Update() {
    // Kept within one turn so the angle keeps its precision on long runs.
    addedRotation = std::fmod(addedRotation + RunClock::Delta() * degreesPerSecond, 360.0f);
    transform()->SetLocalEulerAngles({0.0f, addedRotation, 0.0f});
}

}  // namespace game

/*
 * Advances a spin angle by game time, wrapped within one turn, and writes it beside the fixed y
 * turn.
 */
#include "game/gameplay/RollingSkin.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "game/gameplay/RunClock.h"

namespace game {

void RollingSkin::Update() {
    addedRotation = std::fmod(addedRotation + speed * RunClock::Delta(), 360.0f);
    transform()->SetLocalEulerAngles({0.0f, y, -addedRotation});
}

}  // namespace game

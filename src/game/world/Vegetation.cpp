/*
 * Enlarges the plant once, then sets the flag RoadCorridor reads before allowing for growth.
 */
#include "game/world/Vegetation.h"

#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace game {

void Vegetation::Start() {
    transform()->SetLocalScale(transform()->localScale() * (engine::Random::Value() / 5.0f + 1.0f));
    grown = true;
}

}  // namespace game

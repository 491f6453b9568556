/*
 * Raises too-small noise parameters to their minimum, leaving larger ones unchanged.
 */
#include "game/data/NoiseData.h"

#include <algorithm>

namespace game {

void NoiseData::OnValidate() {
    lacunarity = std::max(lacunarity, 1.0f);
    octaves = std::max(octaves, 0);
}

}  // namespace game

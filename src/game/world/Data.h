// One world: its name and price, the four parameter records the generators read, the
// field-of-view choice of the chunk manager, and the plants it grows.
#pragma once
#include <string>
#include <vector>

#include "game/core/Currency.h"
#include "game/world/NoiseData.h"
#include "game/world/PlantDef.h"
#include "game/world/TerrainData.h"
#include "game/world/TextureData.h"
#include "game/world/VegetationData.h"

namespace game {

struct Data {
    std::string displayedName;
    NoiseData noiseData;
    TerrainData terrainData;
    TextureData textureData;
    VegetationData vegetationData;
    bool fullFoV = false;  // the view wedge covers the whole view distance
    int cost = 0;          // 0: owned from the start
    Currency currency = Currency::coins;
    std::vector<PlantDef> plants;
};

}  // namespace game

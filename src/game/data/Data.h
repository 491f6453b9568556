// One world: its name and price, the four parameter records the generators read, the
// field-of-view choice of the chunk manager, and the plants it grows.
#pragma once
#include <string>
#include <vector>

#include "game/data/Currency.h"
#include "game/data/NoiseData.h"
#include "game/data/PlantDef.h"
#include "game/data/TerrainData.h"
#include "game/data/TextureData.h"
#include "game/data/VegetationData.h"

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

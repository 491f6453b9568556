// The height map of one terrain chunk: normalised heights, mapChunkSize + 2 samples a side.
#pragma once
#include "game/world/Grid.h"

namespace game {

struct MapData {
    Grid<float> heightMap;

    MapData() = default;
    explicit MapData(Grid<float> map) : heightMap(std::move(map)) {}
};

}  // namespace game

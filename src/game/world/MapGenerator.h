// Holds the current world's parameter records and serves a chunk's two requests, its height
// map and then its mesh, at once on the calling thread; loads the world into the noise field.
#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "game/world/MapData.h"
#include "game/world/MeshData.h"
#include "game/world/NoiseData.h"
#include "game/world/TerrainData.h"
#include "game/world/TextureData.h"

namespace engine {
class Reflector;
}

namespace game {

class MapGenerator : public engine::ComponentT<MapGenerator> {
    BEATROLL_COMPONENT(MapGenerator)
    using MapCallback = std::function<void(MapData&)>;
    using MeshCallback = std::function<void(MeshData&)>;

    TerrainData terrainData;
    NoiseData noiseData;
    TextureData textureData;
    int mapChunkSize = 0;
    // Cleared by Initialize; requests are served at once while it is false.
    static inline bool alreadyStarted = false;

    // Loads the records' noise parameters into the noise field with a new seed.
    void Initialize();
    // The same with a given seed, so that a test or benchmark can pin the terrain.
    void InitializeWithSeed(int seed);

    void RequestMapData(glm::vec2 centre, const MapCallback& callback);
    void RequestMeshData(MapData& mapData, const MeshCallback& callback);
    void MapDataThread(glm::vec2 centre, const MapCallback& callback);
    void MeshDataThread(MapData& mapData, const MeshCallback& callback);
    MapData GenerateMapData(glm::vec2 centre) const;

    void Reflect(engine::Reflector& r) override;

private:
    void LoadNoiseParameters();
};

}  // namespace game

// Holds the current world's parameter records and serves a chunk's two requests, its height
// map and then its mesh, at once on the calling thread; loads the world into the noise field.
// Once generation has started (alreadyStarted) a chunk's height map, mesh buffers and physics
// shape are built on worker threads instead (BuildInBackground), with the parameters of the
// moment of the request.
#pragma once
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "game/world/MapData.h"
#include "game/world/MeshData.h"
#include "game/data/NoiseData.h"
#include "game/data/TerrainData.h"
#include "game/data/TextureData.h"

namespace engine {
class Reflector;
}

namespace game {

class MapGenerator : public engine::ComponentT<MapGenerator> {
    BEATROLL_COMPONENT(MapGenerator)
    using MapCallback = std::function<void(MapData&)>;
    using MeshCallback = std::function<void(MeshData&)>;

    // What a worker builds for one chunk; `extra` is the caller's part of the job (the plants'
    // sampling), run after the mesh on the same worker.
    struct ChunkData {
        std::optional<MeshData> meshData;
        std::shared_ptr<engine::TriangleMesh> colliderShape;
    };
    using ChunkResult = std::shared_future<std::shared_ptr<ChunkData>>;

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
    ChunkResult BuildInBackground(glm::vec2 centre, std::function<void()> extra);

    // The workers' count (0: each job runs at once inside its request); waits for running jobs.
    static void SetWorkerThreads(int threads);
    static int WorkerThreads();
    // Blocks until every background job has finished (before the noise field changes, on reset).
    static void WaitForWorkers();
    // Tests: each job yields this many times before it starts, to make workers late.
    static inline std::atomic<int> workerYields{0};

    void Reflect(engine::Reflector& r) override;

private:
    void LoadNoiseParameters();
};

}  // namespace game

/*
 * Turns a chunk's centre into a height map and then a mesh, either on the calling thread through
 * RequestMapData and RequestMeshData, or on a worker through BuildInBackground, which returns a
 * future. Both ways sample the same static noise field, so Initialize or InitializeWithSeed must
 * run before chunks are requested, and each waits for the workers before changing that field.
 */
#include "game/world/MapGenerator.h"

#include <thread>

#include "engine/core/Reflect.h"
#include "engine/core/WorkerPool.h"
#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"

namespace game {

namespace {
// Main thread only: created at the first background request or when a count is set.
std::unique_ptr<engine::WorkerPool>& Pool() {
    static std::unique_ptr<engine::WorkerPool> pool;
    return pool;
}
int& PoolSize() {
    static int size = engine::WorkerPool::DefaultThreads();
    return size;
}
}  // namespace

void MapGenerator::SetWorkerThreads(int threads) {
    Pool().reset();  // runs what is queued and joins
    // The next background request creates a pool of this size; negative counts become zero.
    PoolSize() = std::max(threads, 0);
}

int MapGenerator::WorkerThreads() { return PoolSize(); }

void MapGenerator::WaitForWorkers() {
    if (Pool()) Pool()->WaitIdle();
}

MapGenerator::ChunkResult MapGenerator::BuildInBackground(glm::vec2 centre, std::function<void()> extra) {
    if (!Pool()) Pool() = std::make_unique<engine::WorkerPool>(PoolSize());
    // Shared so that the promise lives on in the job after this function has returned.
    auto promise = std::make_shared<std::promise<std::shared_ptr<ChunkData>>>();
    ChunkResult result = promise->get_future().share();
    // The job reads copies: the records may be replaced while it runs (the noise field may not:
    // Initialize waits for the workers first).
    Pool()->Submit([promise, at = centre + noiseData.offset, terrain = terrainData, extra = std::move(extra)] {
        // Delays the job by giving up the processor a set number of times; the result is
        // unaffected.
        for (int i = workerYields.load(); i > 0; --i) std::this_thread::yield();
        auto data = std::make_shared<ChunkData>();
        MapData map(Noise::GenerateNoiseMap(at));
        data->meshData.emplace(MeshGenerator::GenerateTerrainMesh(map.heightMap, terrain.meshHeightMultiplier,
                                                                  terrain.meshHeightCurve, terrain.useFlatShading));
        data->colliderShape = data->meshData->CreateColliderShape();
        promise->set_value(std::move(data));
        // Runs after the promise is fulfilled, so the terrain can be used while this is still
        // working.
        if (extra) extra();
    });
    return result;
}

void MapGenerator::LoadNoiseParameters() {
    WaitForWorkers();  // no job reads the noise field while it changes
    // Chunks are built at once again until the next first view is complete.
    alreadyStarted = false;
    mapChunkSize = terrainData.mapChunkSize;
    // The height map has two samples a side more than the chunk size: 101 gives 103.
    Noise::mapWidth = mapChunkSize + 2;
    Noise::mapHeight = mapChunkSize + 2;
    Noise::scale = noiseData.noiseScale;
    Noise::octaves = noiseData.octaves;
    Noise::persistance = noiseData.persistance;
    Noise::lacunarity = noiseData.lacunarity;
    Noise::terraceHeight = terrainData.terraceHeight;
}

void MapGenerator::Initialize() {
    LoadNoiseParameters();
    Noise::Initialize();
}

void MapGenerator::InitializeWithSeed(int seed) {
    LoadNoiseParameters();
    Noise::InitializeWithSeed(seed);
}

MapData MapGenerator::GenerateMapData(glm::vec2 centre) const {
    return MapData(Noise::GenerateNoiseMap(centre + noiseData.offset));
}

void MapGenerator::RequestMapData(glm::vec2 centre, const MapCallback& callback) { MapDataThread(centre, callback); }

void MapGenerator::RequestMeshData(MapData& mapData, const MeshCallback& callback) {
    MeshDataThread(mapData, callback);
}

// Runs on the calling thread despite its name. The map is a local, so the callback must not keep
// the reference.
void MapGenerator::MapDataThread(glm::vec2 centre, const MapCallback& callback) {
    MapData m = GenerateMapData(centre);
    callback(m);
}

void MapGenerator::MeshDataThread(MapData& mapData, const MeshCallback& callback) {
    MeshData md = MeshGenerator::GenerateTerrainMesh(mapData.heightMap, terrainData.meshHeightMultiplier,
                                                     terrainData.meshHeightCurve, terrainData.useFlatShading);
    callback(md);
}

void MapGenerator::Reflect(engine::Reflector& r) {
    r.Field("mapChunkSize", mapChunkSize);
    r.Field("alreadyStarted", alreadyStarted);
    r.Field("seed", Noise::seed);
    r.Field("pathSegments", terrainData.pathSegments);
}

}  // namespace game

#include "game/world/MapGenerator.h"

#include "engine/core/Reflect.h"
#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"

namespace game {

void MapGenerator::LoadNoiseParameters() {
    alreadyStarted = false;
    mapChunkSize = terrainData.mapChunkSize;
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

// Keeps terrain chunks alive inside the view wedge in front of the viewer: traces the wedge
// on the chunk grid, creates missing chunks (one per frame during a run, all at once when
// generation starts), destroys those outside a wider wedge, and applies fog and sky colour.
//
// Sections: geometry helpers (pure), tracing (UpdateChunks), chunks (TerrainChunk).
#pragma once
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/world/ChunkKey.h"

namespace engine {
class Material;
class MeshRenderer;
class MeshFilter;
class MeshCollider;
class Reflector;
}  // namespace engine

namespace game {

struct MapData;
class MeshData;
class MapGenerator;

class EndlessTerrain : public engine::ComponentT<EndlessTerrain> {
    BEATROLL_COMPONENT(EndlessTerrain)

    // One square chunk: its object with renderer, filter and collider, filled by the chain
    // of requests its constructor starts (height map → mesh → vegetation).
    class TerrainChunk {
    public:
        // The constructor's work: called once the chunk is in the dictionary, so that
        // everything it requests (served at once) can already find it.
        void Build(glm::vec2 coord, int size, engine::Transform* parent, std::shared_ptr<engine::Material> material);
        void OnMapDataReceived(MapData& mapData);
        void OnMeshDataReceived(MeshData& meshData);
        void OnVegetationPlaced(engine::GameObject* holder);
        void DestroyMe();

        engine::Handle<engine::GameObject> meshObject;
        engine::Handle<engine::GameObject> vegetationHolder;
        glm::vec2 size{0.0f};
        glm::vec2 position{0.0f};
        engine::Handle<engine::MeshRenderer> meshRenderer;
        engine::Handle<engine::MeshFilter> meshFilter;
        engine::Handle<engine::MeshCollider> meshCollider;
        ChunkKey key;
        uint64_t serial = 0;  // tells a late vegetation delivery whether this chunk is still the one
    };

    static inline EndlessTerrain* instance = nullptr;
    static inline MapGenerator* mapGenerator = nullptr;
    static constexpr float degToRad = 0.017453292f;

    engine::Handle<engine::Transform> viewer;
    int chunkSize = 0;
    float uniformScale = 1.0f;
    float usualFoVAngle = 0.0f;
    float destructionFoVAngle = 0.0f;
    float usualRayLength = 0.0f;
    float usualPart = 0.5f;
    bool useFullFoV = false;
    float rayLength = 0.0f;
    bool useRealPosAndAngle = false;
    std::map<ChunkKey, std::unique_ptr<TerrainChunk>> terrainChunkDictionary;
    std::array<glm::vec2, 4> points{};
    std::array<glm::vec2, 4> dirsToPoints{};
    bool foundMissingChunk = false;

    EndlessTerrain() = default;
    // Settings only: a copy starts without chunks.
    EndlessTerrain(const EndlessTerrain& other)
        : engine::ComponentT<EndlessTerrain>(other), viewer(other.viewer), usualPart(other.usualPart) {}

    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe();
    // Loads the current world's view and fog parameters; `fullFoV` of the current world.
    void InitializeTerrain();
    void InitializeTerrain(bool fullFoV);
    void StartGenerating();
    void UpdateChunks(int rays = 2, bool immediately = false);
    void Clear();
    void CheckForChunk(glm::vec2 key);
    void DestroyChunk(glm::vec2 chunkKey);

    void CalculatePoints();
    void CalculateRayLength(float& length, int part = 0) const;
    void CalculateDirections(glm::vec2 pos);
    // Where a ray from pos inside the diamond |x| + |y| ≤ 1 leaves it; pos itself when no edge
    // qualifies (pos on the boundary).
    glm::vec2 Hit(glm::vec2 pos, glm::vec2 rayDir);

    static glm::vec2 Dir(float angle);
    static bool IsRight(glm::vec2 a, glm::vec2 b) { return a.y * b.x - a.x * b.y > 0.0f; }
    static glm::vec2 chunkOfGivenPos(glm::vec2 pos);
    static glm::vec2 relativePositionInChunk(glm::vec2 pos);
    // The wedge angle for a camera: 0.1 + vertical fov in degrees × aspect, in radians.
    static float FoVAngleFor(float verticalFovDegrees, float aspect) { return 0.1f + verticalFovDegrees * aspect * degToRad; }
    // Rays StartGenerating traces: enough that neighbouring rays are less than a chunk apart.
    int StartRayCount() const;

private:
    // Visits s + k·u while length / |u| ≥ k + 1; calls visit(key) for each point's key.
    template <class Visit>
    int March(glm::vec2 start, glm::vec2 u, float length, Visit&& visit);
    void Check(glm::vec2 key, bool immediately);
    void OnChunkVegetation(ChunkKey key, uint64_t serial, engine::GameObject* holder);

    glm::vec2 lastKey{0.0f};
    std::vector<glm::vec2> rayEnd;  // per fan ray, kept between traces
    std::vector<ChunkKey> keep;
    std::vector<ChunkKey> snapshot;
    uint64_t nextSerial = 1;
};

}  // namespace game

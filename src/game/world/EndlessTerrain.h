// Keeps terrain chunks alive inside the view wedge in front of the viewer: traces the wedge
// on the chunk grid, creates missing chunks (one per frame during a run, all at once when
// generation starts), destroys those outside a wider wedge, and applies fog and sky colour.
//
// Sections: geometry helpers (pure), tracing (UpdateChunks), chunks (TerrainChunk).
#pragma once
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/world/ChunkKey.h"
#include "game/world/MapGenerator.h"
#include "game/world/VegetationHandler.h"
#include "game/core/RunPart.h"

namespace engine {
class Material;
class MeshRenderer;
class MeshFilter;
class MeshCollider;
class Reflector;
}  // namespace engine

namespace game {


class EndlessTerrain : public engine::ComponentT<EndlessTerrain>, public RunTerrain {
    BEATROLL_COMPONENT(EndlessTerrain)

    // One square chunk: its object with renderer, filter and collider, filled by the chain
    // of requests its constructor starts (height map → mesh → vegetation).
    class TerrainChunk {
    public:
        // The constructor's work: called once the chunk is in the dictionary, so that
        // everything it requests (served at once) can already find it.
        // With inBackground the object waits, inactive, for its mesh from a worker.
        void Build(glm::vec2 coord, int size, engine::Transform* parent, std::shared_ptr<engine::Material> material,
                   bool inBackground = false);
        void OnMapDataReceived(MapData& mapData);
        void OnMeshDataReceived(MeshData& meshData);
        void OnVegetationPlaced(engine::GameObject* holder);
        // Removes the terrain; the plants' holder goes to `plantsLeft` when given (removed a
        // few a frame), otherwise it is destroyed at once.
        void DestroyMe(std::deque<engine::Handle<engine::GameObject>>* plantsLeft = nullptr);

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

    // A chunk asked for once generation has started: a worker builds its mesh and samples its
    // plants, and the main thread puts it in place one slice a frame (the terrain, then the
    // plants' placement), the first slice kApplyDelayFrames frames after the request.
    struct PendingChunk {
        ChunkKey key;
        uint64_t serial = 0;
        int due = 0;    // frame of the first slice
        int slice = 0;  // slices done
        MapGenerator::ChunkResult terrain;
        std::shared_ptr<VegetationHandler::SamplingRequest> sampling;  // null without plants
    };

    static constexpr int kApplyDelayFrames = 2;
    static constexpr int kSlicesPerChunk = 2;
    // Plants a destroyed chunk loses per frame, on frames that neither put a slice in place nor
    // place plants; its terrain goes at once.
    static constexpr int kPlantsRemovedPerFrame = 48;
    // A slice whose worker is late waits for it (headless: every run puts chunks in place on
    // the same frames) or, in a window, is tried again next frame.
    static inline bool waitForWorkers = true;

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
    // Puts the next slice of a background chunk in place and removes a few destroyed plants.
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    // Hands the world's records to the map generator and the vegetation, then initialises the generator.
    void TakeWorld(const Data& world) override;
    // Loads the current world's view and fog parameters; `fullFoV` of the current world.
    void InitializeTerrain() override;
    void InitializeTerrain(bool fullFoV);
    void StartGenerating() override;
    void UpdateChunks(int rays = 2, bool immediately = false);
    void Clear() override;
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

    size_t PendingChunkCount() const { return pending.size(); }
    size_t HoldersBeingRemoved() const { return demolition.size(); }
    int slicesLastFrame() const { return slicesApplied; }
    // Every background chunk put in place and every destroyed plant removed at once.
    void FinishPending();
    // The next slice of the oldest background chunk, waiting for its worker (benchmarks).
    void FinishPendingSlice() {
        if (!pending.empty()) ApplySlice(true);
    }

private:
    // Visits s + k·u while length / |u| ≥ k + 1; calls visit(key) for each point's key.
    template <class Visit>
    int March(glm::vec2 start, glm::vec2 u, float length, Visit&& visit);
    void Check(glm::vec2 key, bool immediately);
    void OnChunkVegetation(ChunkKey key, uint64_t serial, engine::GameObject* holder);
    void CreateInBackground(TerrainChunk& chunk);
    // The next slice of the front pending chunk; false when its worker is not done (window).
    bool ApplySlice(bool wait);
    void RemovePlants(int count);

    glm::vec2 lastKey{0.0f};
    std::vector<glm::vec2> rayEnd;  // per fan ray, kept between traces
    std::vector<ChunkKey> keep;
    std::vector<ChunkKey> snapshot;
    uint64_t nextSerial = 1;
    bool generating = false;  // inside StartGenerating: chunks are built at once
    std::deque<PendingChunk> pending;
    // Holders of destroyed chunks whose plants are still being removed, oldest first.
    std::deque<engine::Handle<engine::GameObject>> demolition;
    std::vector<engine::GameObject*> removing;  // this frame's plants
    int slicesApplied = 0;
};

}  // namespace game

// Scatters plants over a chunk that has its mesh: Poisson-disc samples (kept apart across
// chunk borders too), dropped onto the terrain by ray, a template chosen by the world's
// rule, copies turned and scaled at random under one holder object handed back to the chunk.
// With useThreading the sampling runs on one worker thread per request.
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "game/world/PoissonDiscSampling.h"
#include "game/world/Vegetation.h"
#include "game/data/VegetationData.h"
#include "game/core/RunPart.h"

namespace game {

class VegetationHandler : public engine::ComponentT<VegetationHandler>, public RunPart {
    BEATROLL_COMPONENT(VegetationHandler)
    using Callback = std::function<void(engine::GameObject*)>;
    using PointsPtr = std::shared_ptr<const PoissonDiscSampling::GeneratedPoints>;

    struct VegetationThreadInfo {
        std::vector<glm::vec3> points;
        Callback callback;
        ChunkKey key;
        PointsPtr generated;  // what the sampling stored for key; delivery checks it is still there
    };

    // A sampling fixed on the main thread for a worker: its seed, radius and the neighbours it
    // reads are those of the moment the chunk asks, so the samples do not depend on when the
    // worker runs. A neighbour still being sampled is waited for through its result.
    struct SamplingRequest {
        ChunkKey key;
        glm::vec2 regionSize{0.0f};
        glm::vec2 centre{0.0f};
        float radius = 0.0f;
        uint64_t seed = 0;
        uint64_t token = 0;
        std::vector<std::pair<ChunkKey, std::shared_future<PointsPtr>>> neighbors;  // by direction
        std::shared_ptr<std::promise<PointsPtr>> result;  // set by Sample
        std::shared_future<PointsPtr> points;               // its value
    };

    static constexpr int kSamplesBeforeRejection = 10;
    // Plants placed per frame: a chunk's plants are spread over a few frames to keep them smooth.
    static constexpr int kPlantsPerFrame = 96;
    // The same for a chunk built in the background during a run: each plant's collider joins
    // the physics world at the next step, so fewer a frame keep every frame light.
    static constexpr int kBackgroundPlantsPerFrame = 16;
    // Physics steps to wait for a new chunk's collider before giving up on its plants.
    static constexpr int kMaxColliderWaitSteps = 100;
    // Terrain rays start this high above a sample and reach this far down.
    static constexpr float kRayHeight = 1000.0f;
    static constexpr float kRayLength = 2000.0f;
    // The most a copy grows past its template: up to 1.05 when placed, 1.2 when it starts.
    static constexpr float kMostGrowth = 1.05f * Vegetation::kMostGrowth;
    static constexpr const char* kNoTypeMessage = "Error: NO TYPE OF VEGETATION";

    static inline VegetationHandler* instance = nullptr;
    static inline VegetationData vegetationData;
    // World heights of normalised 0 and 1 (the terrain record's), for the height-band rule.
    static inline float minHeight = 0.0f;
    static inline float maxHeight = 1.0f;

    bool useThreading = false;

    VegetationHandler() = default;
    VegetationHandler(const VegetationHandler& other);
    ~VegetationHandler() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    void Clear() override;
    void RequestVegetation(float scale, glm::vec2 size, glm::vec2 centre, Callback callback);
    // The background form of RequestVegetation: Prepare on the main thread, Sample on a worker
    // (stores the samples as the chunk's unless it went meanwhile), Deliver on the main thread
    // once the chunk has its collider (waits for the sampling; starts the placement).
    SamplingRequest PrepareSampling(float scale, glm::vec2 size, glm::vec2 centre);
    void Sample(const SamplingRequest& request);
    // Sample as a job for a worker: it holds the state it writes and its request, not this handler.
    std::function<void()> SampleJob(std::shared_ptr<const SamplingRequest> request) const;
    void DeliverSampled(const SamplingRequest& request, Callback callback);
    // The chunk manager forgets a destroyed chunk's samples.
    void RemoveGeneratedPoints(ChunkKey key);
    bool HasGeneratedPoints(ChunkKey key) const;
    PointsPtr GeneratedPointsOf(ChunkKey key) const;
    size_t GeneratedChunkCount() const;
    // Whether some chunk's plants are still being placed.
    bool Placing() const { return !pendingHolders.empty(); }
    // Waits for every worker thread (tests, shutdown).
    void JoinWorkers();

    // The template for a sample at `point` whose terrain hit lies at height hitY, by the
    // first rule the data enables; null for no plant. `random` gives values in [0, 1].
    static const engine::GameObject* ChooseTemplate(const VegetationData& data, glm::vec3 point, float hitY,
                                                    float minH, float maxH, const std::function<float()>& random,
                                                    bool& noRule);

private:
    // What the workers share with the handler. Each worker holds it, so a worker never reads
    // a handler that is gone (the handler joins them all the same).
    struct Shared {
        // Samples of every live chunk; every access under pointsLock (workers add to it).
        std::map<ChunkKey, PointsPtr> allGeneratedPoints;
        // Requests in flight per key: a late worker result for a key that was removed or cleared is dropped.
        std::map<ChunkKey, uint64_t> pendingTokens;
        mutable std::mutex pointsLock;
        std::deque<VegetationThreadInfo> vegetationThreadInfoQueue;  // under queueLock
        std::mutex queueLock;
    };
    // The sampling of one chunk, stored as its samples unless the request was dropped meanwhile
    // (then null). On a worker thread with useThreading; radius, seed and token are taken on
    // the main thread so that the worker reads no state the main thread writes.
    static PointsPtr SampleChunk(Shared& s, float scale, glm::vec2 size, glm::vec2 centre, float radius,
                                 uint64_t seed, uint64_t token);
    static void Sample(Shared& s, const SamplingRequest& request);
    void PlaceVegetation(float scale, glm::vec2 size, glm::vec2 centre, Callback callback, float radius,
                         uint64_t seed, uint64_t token);
    engine::Routine AdaptToMesh(std::vector<glm::vec3> points, Callback callback, int plantsPerFrame = kPlantsPerFrame);
    void PlaceObject(const engine::GameObject* obj, glm::vec3 pos, engine::Transform* parent);
    void ReapFinishedWorkers();

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Samplings on workers by key (main thread only): the neighbours a later request waits for.
    struct Sampling {
        uint64_t token = 0;
        std::shared_future<PointsPtr> points;
    };
    std::map<ChunkKey, Sampling> sampling;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers;  // main thread only
    std::vector<VegetationThreadInfo> delivering;  // main thread's buffer for the frame delivery
    // Holders whose placement is still running: a reset destroys them with the chunks.
    std::vector<engine::Handle<engine::GameObject>> pendingHolders;
    uint64_t nextToken = 1;
};

}  // namespace game

/*
 * Samples plant positions for terrain chunks, then places plants on the ground there. Sampling may
 * run on a worker thread, while objects are created in the AdaptToMesh routine. RequestVegetation
 * samples inline or on its own thread, whose results reach Update through a queue; the other path
 * runs from PrepareSampling through SampleJob or Sample to DeliverSampled. Each request carries a
 * token, and its samples are stored only while the chunk's pending token still matches, so
 * removing a chunk or resetting drops late results. The points lock and the queue lock are never
 * held together.
 */
#include "game/world/VegetationHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Maths.h"
#include "engine/core/Noise.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/core/Mess.h"
#include "game/world/MapGenerator.h"
#include "game/world/RoadCorridor.h"

namespace game {

VegetationHandler::VegetationHandler(const VegetationHandler& other)
    : engine::ComponentT<VegetationHandler>(other), useThreading(other.useThreading) {}

// A std::thread destroyed while still joinable ends the program, so the join has to come before
// the members go.
VegetationHandler::~VegetationHandler() { JoinWorkers(); }

void VegetationHandler::Start() { instance = this; }

void VegetationHandler::OnDestroy() {
    JoinWorkers();
    if (instance == this) instance = nullptr;
}

void VegetationHandler::StartMe() {
    // Joining first means no worker of this handler can store or queue a result after the
    // containers are emptied.
    JoinWorkers();
    {
        std::lock_guard<std::mutex> lock(shared->pointsLock);
        shared->allGeneratedPoints.clear();
        // nextToken runs on, so a request from before the reset cannot match a token issued after
        // it.
        shared->pendingTokens.clear();
    }
    sampling.clear();
    std::lock_guard<std::mutex> lock(shared->queueLock);
    shared->vegetationThreadInfoQueue.clear();
}

void VegetationHandler::Clear() {
    StartMe();
    // Destroying a holder also ends the routine filling it, which checks the holder before each
    // point.
    for (auto& h : pendingHolders)
        if (h) engine::Destroy(h.Get());
    pendingHolders.clear();
}

void VegetationHandler::JoinWorkers() {
    MapGenerator::WaitForWorkers();  // background samplings write into this handler
    for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
    workers.clear();
}

void VegetationHandler::ReapFinishedWorkers() {
    // The last worker fills the freed slot and i stays put, so the moved one is checked next: with
    // workers 0, 1, 2 and 0 finished, slot 0 then holds 2.
    for (size_t i = 0; i < workers.size();) {
        if (workers[i].done->load()) {
            workers[i].thread.join();
            workers[i] = std::move(workers.back());
            workers.pop_back();
        } else {
            ++i;
        }
    }
}

void VegetationHandler::RemoveGeneratedPoints(ChunkKey key) {
    std::lock_guard<std::mutex> lock(shared->pointsLock);
    shared->allGeneratedPoints.erase(key);
    // Without its token, a sampling still running for this chunk finds no match and stores
    // nothing.
    shared->pendingTokens.erase(key);
    sampling.erase(key);
}

bool VegetationHandler::HasGeneratedPoints(ChunkKey key) const {
    std::lock_guard<std::mutex> lock(shared->pointsLock);
    return shared->allGeneratedPoints.count(key) != 0;
}

VegetationHandler::PointsPtr VegetationHandler::GeneratedPointsOf(ChunkKey key) const {
    std::lock_guard<std::mutex> lock(shared->pointsLock);
    auto it = shared->allGeneratedPoints.find(key);
    return it == shared->allGeneratedPoints.end() ? nullptr : it->second;
}

size_t VegetationHandler::GeneratedChunkCount() const {
    std::lock_guard<std::mutex> lock(shared->pointsLock);
    return shared->allGeneratedPoints.size();
}

void VegetationHandler::RequestVegetation(float scale, glm::vec2 size, glm::vec2 centre, Callback callback) {
    // Drawn on the calling thread, so the order of seeds does not depend on when workers run.
    const uint64_t seed = engine::Random::NextSeed();
    const float radius = vegetationData.radius;
    // The key is the centre in whole chunk sizes, taken before scale: size 40 and centre (-80, 40)
    // give (-2, 1).
    const ChunkKey key{static_cast<int>(std::nearbyint(centre.x / size.x)),
                       static_cast<int>(std::nearbyint(centre.y / size.y))};
    uint64_t token = nextToken++;
    {
        std::lock_guard<std::mutex> lock(shared->pointsLock);
        // A second request for the same chunk overwrites the token, so only the newest can store
        // its samples.
        shared->pendingTokens[key] = token;
    }
    if (!useThreading) {
        PlaceVegetation(scale, size, centre, std::move(callback), radius, seed, token);
        return;
    }
    ReapFinishedWorkers();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread holds shared by value and does not capture this, so the state it writes lives at
    // least as long as it does.
    std::thread t([s = shared, scale, size, centre, key, cb = std::move(callback), radius, seed, token, done]() mutable {
        if (PointsPtr generated = SampleChunk(*s, scale, size, centre, radius, seed, token)) {
            std::lock_guard<std::mutex> lock(s->queueLock);
            // Braced initialisers run left to right, so the points are copied before generated is
            // moved away.
            s->vegetationThreadInfoQueue.push_back(
                VegetationThreadInfo{generated->points, std::move(cb), key, std::move(generated)});
        }
        done->store(true);
    });
    workers.push_back(Worker{std::move(t), std::move(done)});
}

// Fixes all inputs of a sampling before its job starts, with neighbours held as futures. A request
// waits only on ones prepared earlier, so the waits form no circle, but each prepared request has
// to be sampled or its later neighbours never get their points.
VegetationHandler::SamplingRequest VegetationHandler::PrepareSampling(float scale, glm::vec2 size, glm::vec2 centre) {
    SamplingRequest r;
    r.seed = engine::Random::NextSeed();
    r.radius = vegetationData.radius;
    r.key = ChunkKey{static_cast<int>(std::nearbyint(centre.x / size.x)), static_cast<int>(std::nearbyint(centre.y / size.y))};
    r.regionSize = size * scale;
    r.centre = centre * scale;
    r.token = nextToken++;
    r.result = std::make_shared<std::promise<PointsPtr>>();
    r.points = r.result->get_future().share();
    std::lock_guard<std::mutex> lock(shared->pointsLock);
    shared->pendingTokens[r.key] = r.token;
    for (int nx = r.key.x - 1; nx <= r.key.x + 1; ++nx)
        for (int ny = r.key.y - 1; ny <= r.key.y + 1; ++ny) {
            const ChunkKey n{nx, ny};
            if (n == r.key) continue;
            // A neighbour on a worker is taken from its result; the others are done already.
            if (auto it = sampling.find(n); it != sampling.end()) {
                // The difference is the direction GeneratePoints looks up: neighbour (4, 7) of
                // chunk (5, 7) becomes (-1, 0).
                r.neighbors.emplace_back(n - r.key, it->second.points);
            } else if (auto done = shared->allGeneratedPoints.find(n); done != shared->allGeneratedPoints.end()) {
                std::promise<PointsPtr> ready;
                ready.set_value(done->second);
                r.neighbors.emplace_back(n - r.key, ready.get_future().share());
            }
        }
    sampling[r.key] = Sampling{r.token, r.points};
    return r;
}

void VegetationHandler::Sample(const SamplingRequest& r) { Sample(*shared, r); }

std::function<void()> VegetationHandler::SampleJob(std::shared_ptr<const SamplingRequest> request) const {
    return [s = shared, request = std::move(request)] { Sample(*s, *request); };
}

void VegetationHandler::Sample(Shared& s, const SamplingRequest& r) {
    PoissonDiscSampling::NeighborGrids neighborGrids;
    // get() blocks until a neighbour still being sampled has its result, so the spacing across the
    // border does not depend on worker timing.
    for (const auto& [direction, points] : r.neighbors)
        if (PointsPtr p = points.get()) neighborGrids[direction] = std::move(p);
    // No lock is held during this slow part, so chunks can still be read or removed meanwhile.
    auto generated = std::make_shared<const PoissonDiscSampling::GeneratedPoints>(PoissonDiscSampling::GeneratePoints(
        neighborGrids, r.radius, r.regionSize, r.centre, r.seed, kSamplesBeforeRejection));
    {
        std::lock_guard<std::mutex> lock(s.pointsLock);
        auto pending = s.pendingTokens.find(r.key);
        // The chunk went (or the run was reset) while it was sampled: nothing is stored.
        if (pending != s.pendingTokens.end() && pending->second == r.token) {
            s.pendingTokens.erase(pending);
            s.allGeneratedPoints[r.key] = generated;
        }
    }
    // Later neighbours asked while this chunk was live: they see its samples whatever happened since.
    r.result->set_value(std::move(generated));
}

void VegetationHandler::DeliverSampled(const SamplingRequest& r, Callback callback) {
    const PointsPtr& generated = r.points.get();
    // The token check spares the entry of a newer request for the same chunk.
    if (auto it = sampling.find(r.key); it != sampling.end() && it->second.token == r.token) sampling.erase(it);
    // A chunk removed (or a run reset) after its sampling finished gets no plants.
    if (!generated || GeneratedPointsOf(r.key) != generated) return;
    StartRoutine(AdaptToMesh(generated->points, std::move(callback), kBackgroundPlantsPerFrame));
}

VegetationHandler::PointsPtr VegetationHandler::SampleChunk(Shared& s, float scale, glm::vec2 size, glm::vec2 centre,
                                                            float radius, uint64_t seed, uint64_t token) {
    const ChunkKey key{static_cast<int>(std::nearbyint(centre.x / size.x)),
                       static_cast<int>(std::nearbyint(centre.y / size.y))};
    PoissonDiscSampling::NeighborGrids neighborGrids;
    {
        // Takes the neighbours stored by now and waits for none. The chunk's own old samples may
        // be among them, but GeneratePoints skips direction (0, 0).
        std::lock_guard<std::mutex> lock(s.pointsLock);
        for (int nx = key.x - 1; nx <= key.x + 1; ++nx)
            for (int ny = key.y - 1; ny <= key.y + 1; ++ny) {
                auto it = s.allGeneratedPoints.find(ChunkKey{nx, ny});
                if (it != s.allGeneratedPoints.end()) neighborGrids[ChunkKey{nx, ny} - key] = it->second;
            }
    }
    PointsPtr generated = std::make_shared<PoissonDiscSampling::GeneratedPoints>(PoissonDiscSampling::GeneratePoints(
        neighborGrids, radius, size * scale, centre * scale, seed, kSamplesBeforeRejection));
    std::lock_guard<std::mutex> lock(s.pointsLock);
    auto pending = s.pendingTokens.find(key);
    // The chunk went (or the run was reset) while this request was sampled: drop it.
    if (pending == s.pendingTokens.end() || pending->second != token) return nullptr;
    s.pendingTokens.erase(pending);
    s.allGeneratedPoints[key] = generated;
    return generated;
}

void VegetationHandler::PlaceVegetation(float scale, glm::vec2 size, glm::vec2 centre, Callback callback,
                                        float radius, uint64_t seed, uint64_t token) {
    if (PointsPtr generated = SampleChunk(*shared, scale, size, centre, radius, seed, token))
        StartRoutine(AdaptToMesh(generated->points, std::move(callback)));
}

void VegetationHandler::Update() {
    {
        std::lock_guard<std::mutex> lock(shared->queueLock);
        while (!shared->vegetationThreadInfoQueue.empty()) {
            delivering.push_back(std::move(shared->vegetationThreadInfoQueue.front()));
            shared->vegetationThreadInfoQueue.pop_front();
        }
    }
    for (VegetationThreadInfo& info : delivering) {
        // A chunk removed (or a run reset) after its sampling finished gets no plants.
        if (GeneratedPointsOf(info.key) != info.generated) continue;
        StartRoutine(AdaptToMesh(std::move(info.points), std::move(info.callback)));
    }
    delivering.clear();
    if (!workers.empty()) ReapFinishedWorkers();
}

// Rules are tried in order: exactly two sorted plants, then the multi list, then the height bands.
// A null result with noRule false leaves this point bare; noRule is set only when no table
// applies.
const engine::GameObject* VegetationHandler::ChooseTemplate(const VegetationData& data, glm::vec3 p, float hitY,
                                                            float minH, float maxH,
                                                            const std::function<float()>& random, bool& noRule) {
    noRule = false;
    auto pick = [&](const std::vector<PlantRef>& plants, const std::vector<float>& probabilities) -> const engine::GameObject* {
        // The probabilities act as cumulative upper bounds: with {0.2, 0.5}, a draw of 0.3 takes
        // the second plant and 0.8 takes none.
        float u = random();
        size_t n = std::min(plants.size(), probabilities.size());
        for (size_t k = 0; k < n; ++k)
            if (u <= probabilities[k]) return plants[k].plant.Get();
        return nullptr;
    };
    if (data.twoSortVegetation.size() == 2) {
        // Smooth noise over the position, not a random draw, so nearby points tend to share a
        // plant and form patches.
        float n = engine::Noise::Perlin(p.x / 15.0f, p.z / 15.0f);
        return data.twoSortVegetation[n > data.firstSortProbability ? 1 : 0].plant.Get();
    }
    if (!data.multiSortVegetation.empty()) return pick(data.multiSortVegetation, data.multiAddedProbabilities);
    const std::vector<float>& starts = data.floorBasedStartHeights;
    if (!starts.empty()) {
        // The hit's place in the world's height range, 0 at minHeight and 1 at maxHeight.
        float range = maxH - minH;
        // With heights 0 to 20, a hit at 5 gives 0.25, the first band of starts {0, 0.3, 0.6}. A
        // zero range counts as 0.
        float h = range != 0.0f ? (hitY - minH) / range : 0.0f;
        for (size_t b = 0; b < starts.size(); ++b) {
            // A band includes its start and excludes the next one's; the last has no top. With
            // ascending starts, nothing grows below the first.
            if (!(h >= starts[b] && (b + 1 == starts.size() || h < starts[b + 1]))) continue;
            if (b == 0) return pick(data.floorBasedVegetationFirst, data.floorAddedProbabilitiesFirst);
            if (b == 1) return pick(data.floorBasedVegetationSecond, data.floorAddedProbabilitiesSecond);
            return pick(data.floorBasedVegetationThird, data.floorAddedProbabilitiesThird);
        }
        return nullptr;
    }
    noRule = true;
    return nullptr;
}

void VegetationHandler::PlaceObject(const engine::GameObject* obj, glm::vec3 pos, engine::Transform* parent) {
    // The copy is given a whole new rotation, so the template's tilt has to be read back and put
    // into it.
    float tilt = obj->transform()->localEulerAngles().x;
    glm::quat rotation = engine::Maths::Euler(tilt, 0.0f, static_cast<float>(engine::Random::Range(0, 360)));
    engine::GameObject* copy = engine::Instantiate(obj, pos, rotation, parent);
    // Scales by 0.85 to 1.05; Vegetation::Start later multiplies by up to 1.2, so a copy ends at
    // no more than 1.26 times its template.
    copy->transform()->SetLocalScale(copy->transform()->localScale() * (engine::Random::Value() / 5.0f + 0.85f));
}

// Points and callback are taken by value because they must live in the routine across its waits.
// The callback gets the holder when placing ends, when there are no points or when the collider
// never appears, but is not called once the holder is gone.
engine::Routine VegetationHandler::AdaptToMesh(std::vector<glm::vec3> points, Callback callback, int plantsPerFrame) {
    engine::Transform* parent = nullptr;
    if (Mess::instance && Mess::instance->allSceneObjects) parent = Mess::instance->allSceneObjects->transform();
    engine::Handle<engine::GameObject> holder = engine::GameObject::Create("Vegetation", parent);
    if (points.empty()) {
        callback(holder.Get());
        co_return;
    }
    pendingHolders.push_back(holder);
    auto finish = [this, &holder, &callback]() {
        std::erase(pendingHolders, holder);
        if (holder) callback(holder.Get());
    };

    // Wait until the chunk's collider takes part in the physics scene.
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    engine::RaycastHit hit;
    // The waits are capped, so a chunk whose ground never appears ends with an empty holder
    // instead of waiting forever.
    for (int waited = 0; !engine::Physics::Raycast(points[0] + up * kRayHeight, -up, hit); ++waited) {
        if (waited >= kMaxColliderWaitSteps || !holder) {
            finish();
            co_return;
        }
        co_await engine::WaitFixedStep{};
    }

    const int mask = Mess::instance ? Mess::instance->terrainLayerMask : engine::LayerMask::Bit(engine::LayerMask::kDefault);
    auto random = [] { return engine::Random::Value(); };
    int placedThisFrame = 0;
    for (const glm::vec3& p : points) {
        if (!holder) co_return;  // destroyed with its chunk
        // A point whose ray misses the terrain gets no plant. The ray reaches below y = 0 so
        // that the flat floors at height 0 (and a curve dipping below) are hit, not grazed.
        if (!engine::Physics::Raycast(p + up * kRayHeight, -up, hit, kRayLength, mask)) continue;
        bool noRule = false;
        const engine::GameObject* plant = ChooseTemplate(vegetationData, p, hit.point.y, minHeight, maxHeight, random, noRule);
        if (noRule) engine::Log::Line(kNoTypeMessage);
        if (!plant) continue;
        // Nothing grows in the road's band; the reach covers the largest turn of the scale.
        if (RoadCorridor::Blocks(hit.point, RoadCorridor::PlantReach(*plant, kMostGrowth))) continue;
        PlaceObject(plant, hit.point + up * plant->transform()->localPosition().y, holder->transform());
        // Only placed plants count towards the limit; bare, blocked or missed points do not use it
        // up.
        if (++placedThisFrame >= plantsPerFrame) {
            placedThisFrame = 0;
            co_await engine::WaitFrame{};
        }
    }
    finish();
}

void VegetationHandler::Reflect(engine::Reflector& r) {
    r.Field("useThreading", useThreading);
    r.Field("generatedChunks", static_cast<int>(GeneratedChunkCount()));
    r.Field("radius", vegetationData.radius);
}

}  // namespace game

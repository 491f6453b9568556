/*
 * Decides which terrain chunks exist around the viewer by tracing rays over a grid whose unit is
 * one chunk, and carries each chunk from request to removal. StartMe and TakeWorld must both run
 * before InitializeTerrain, which needs the view angle from the one and the chunk size from the
 * other; StartGenerating then builds the first view. Later UpdateChunks calls queue missing chunks
 * in pending, and Update puts them in place slice by slice. Removed chunks leave their plants in
 * demolition, which Update empties on quieter frames. Late results find their chunk by key and
 * serial, so a rebuilt cell does not receive its predecessor's plants.
 */
#include "game/world/EndlessTerrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Perf.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/core/Mess.h"
#include "game/world/MapGenerator.h"
#include "game/world/VegetationHandler.h"
#include "game/data/Data.h"

namespace game {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---------------------------------------------------------------------------------------
// Geometry helpers

glm::vec2 EndlessTerrain::Dir(float angle) {
    // The result has |x| + |y| = 1, not length 1, so one step along it covers one chunk of grid
    // distance. Angles run clockwise: π/2 gives (0, 1), 3π/4 gives (0.5, 0.5) and π gives (1, 0).
    float s = std::sin(angle), c = std::cos(angle);
    return glm::vec2(-c, s) / (std::fabs(s) + std::fabs(c));
}

// Chunk centres lie on whole numbers, so a cell reaches half a unit to each side of its key.
glm::vec2 EndlessTerrain::chunkOfGivenPos(glm::vec2 pos) { return {std::nearbyint(pos.x), std::nearbyint(pos.y)}; }

glm::vec2 EndlessTerrain::relativePositionInChunk(glm::vec2 pos) {
    // The second fmod brings negative positions into range, since fmod keeps the sign of its
    // argument. For p = -0.7 the steps are -0.2, 0.8, then 0.3, which is the offset from chunk -1.
    // Results lie in [-0.5, 0.5).
    auto wrap = [](float p) { return std::fmod(std::fmod(p + 0.5f, 1.0f) + 1.0f, 1.0f) - 0.5f; };
    return {wrap(pos.x), wrap(pos.y)};
}

// The corners go clockwise, and Hit depends on that order to tell the edge in front of a ray from
// the one behind it.
void EndlessTerrain::CalculatePoints() { points = {glm::vec2(1, 0), glm::vec2(0, -1), glm::vec2(-1, 0), glm::vec2(0, 1)}; }

void EndlessTerrain::CalculateDirections(glm::vec2 pos) {
    for (size_t i = 0; i < 4; ++i) dirsToPoints[i] = points[i] - pos;
}

void EndlessTerrain::CalculateRayLength(float& length, int part) const {
    // Part 0 is the length of the fan's rays. Part 1 is the length of the strip beyond them, with
    // the rest of the ray projected onto the view direction, because the strip runs parallel to
    // it.
    if (part == 0) length = usualRayLength * (useFullFoV ? 1.0f : usualPart);
    else length = usualRayLength * (1.0f - usualPart) * std::cos(usualFoVAngle / 2.0f);
}

glm::vec2 EndlessTerrain::Hit(glm::vec2 pos, glm::vec2 r) {
    // The corners are seen from the position the ray starts at (also for the strip's rays,
    // which start in another cell than the viewer).
    CalculateDirections(pos);
    // The sign of the cross product tells on which side of the ray the corner lies; a corner
    // exactly on the ray counts as not left.
    auto leftOf = [&](size_t i) { return r.x * dirsToPoints[i].y - r.y * dirsToPoints[i].x > 0.0f; };
    for (size_t i = 0; i < 4; ++i) {
        size_t next = (i + 1) % 4;
        // Going clockwise, the edge ahead is the one that starts left of the ray and does not end
        // there; the edge behind goes the other way. From (0, 0) along (1, 0) only (0, 1) is left,
        // so the edge from (0, 1) to (1, 0) is chosen and the hit is (1, 0).
        if (!leftOf(i) || leftOf(next)) continue;
        glm::vec2 p1 = pos, p2 = pos + r, p3 = points[i], p4 = points[next];
        // Intersects the line through the ray with the line through the edge; den is zero when
        // they are parallel. Only the direction of r matters here, not its length.
        float den = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
        if (den == 0.0f) break;
        float a = p1.x * p2.y - p1.y * p2.x, b = p3.x * p4.y - p3.y * p4.x;
        return {(a * (p3.x - p4.x) - (p1.x - p2.x) * b) / den, (a * (p3.y - p4.y) - (p1.y - p2.y) * b) / den};
    }
    return pos;  // on the diamond's boundary: the ray leaves it where it starts
}

int EndlessTerrain::StartRayCount() const {
    // The chord between the two outer rays at full length, cut to whole chunks, plus one. An angle
    // of π/3 and a length of 6.5 give a chord of 6.5 and so 7 rays.
    int rays = static_cast<int>(2.0f * std::sin(usualFoVAngle / 2.0f) * usualRayLength) + 1;
    return std::max(rays, 2);  // the fan spreads rays from edge to edge: it needs both edges
}

// ---------------------------------------------------------------------------------------
// Set-up and reset

void EndlessTerrain::TakeWorld(const Data& w) {
    MapGenerator* map = mapGenerator ? mapGenerator : gameObject()->GetComponent<MapGenerator>();
    if (!map) return;
    map->noiseData = w.noiseData;
    map->terrainData = w.terrainData;
    map->textureData = w.textureData;
    VegetationHandler::vegetationData = w.vegetationData;
    VegetationHandler::minHeight = w.terrainData.minHeight();
    VegetationHandler::maxHeight = w.terrainData.maxHeight();
    // Comes after the records are assigned, because it copies the noise and terrain settings out
    // of them.
    map->Initialize();
}

void EndlessTerrain::StartMe() {
    instance = this;
    terrainChunkDictionary.clear();
    mapGenerator = gameObject()->GetComponent<MapGenerator>();
    usualPart = 0.5f;
    // Used with the screen's aspect when there is no main camera. At 16:9 this gives a creation
    // angle of about 1.96 radians.
    float fov = 60.0f;
    float aspect = static_cast<float>(engine::Screen::width) / static_cast<float>(engine::Screen::height);
    if (engine::Camera* cam = engine::Camera::main()) {
        fov = cam->fieldOfView;
        aspect = cam->aspect();
    }
    usualFoVAngle = FoVAngleFor(fov, aspect);
    // The extra half radian leaves a margin of 0.25 on each side, so a small turn of the view does
    // not destroy chunks that were just created.
    destructionFoVAngle = usualFoVAngle + 0.5f;
    // Hit reads these corners, so they have to be set before the first trace.
    CalculatePoints();
    dirsToPoints = {};
}

void EndlessTerrain::InitializeTerrain() {
    bool fullFoV = false;
    // The index is checked against the list first; with no valid current map the narrower view is
    // used.
    if (Mess::instance && Mess::instance->currMap >= 0 &&
        Mess::instance->currMap < static_cast<int>(Mess::instance->maps.size()))
        fullFoV = Mess::instance->maps[static_cast<size_t>(Mess::instance->currMap)].fullFoV;
    InitializeTerrain(fullFoV);
}

void EndlessTerrain::InitializeTerrain(bool fullFoV) {
    if (!mapGenerator) mapGenerator = gameObject()->GetComponent<MapGenerator>();
    if (!mapGenerator) return;
    // A side of mapChunkSize samples spans one interval fewer, so neighbouring chunks share their
    // border: 101 samples make a chunk 100 units wide.
    chunkSize = mapGenerator->mapChunkSize - 1;
    const TerrainData& terrain = mapGenerator->terrainData;
    const TextureData& texture = mapGenerator->textureData;
    engine::RenderSettings::fog = true;
    engine::RenderSettings::fogEndDistance = terrain.fogEnd;
    // The fade-in setting widens the fog band towards the viewer: an end of 100 and a fade-in of 2
    // start the fog at 60.
    engine::RenderSettings::fogStartDistance = terrain.fogEnd - 20.0f * texture.fogFadeIn;
    engine::RenderSettings::fogColor = glm::vec4(texture.skyColor, 1.0f);
    if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = glm::vec4(texture.skyColor, 1.0f);
    engine::Screen::bandColor = glm::vec4(texture.skyColor, 1.0f);  // beside the screen in a wide window
    uniformScale = terrain.uniformScale;
    useFullFoV = fullFoV;
    // Converts the view distance from world units to chunks, then divides by the cosine so that
    // even the outer rays reach that distance measured straight ahead. A distance of 300, scale 1,
    // chunk size 50 and a half angle of 60 degrees give 6 / 0.5 = 12.
    usualRayLength = terrain.maxViewDst / (uniformScale * static_cast<float>(chunkSize)) / std::cos(usualFoVAngle / 2.0f);
    rayLength = usualRayLength * (useFullFoV ? 1.0f : usualPart);
}

void EndlessTerrain::StartGenerating() {
    // The first view is built whole at once; later chunks are built in the background.
    generating = true;
    UpdateChunks(StartRayCount(), true);
    generating = false;
    // Set only after the trace; from here on CheckForChunk sends new chunks to the workers.
    MapGenerator::alreadyStarted = true;
}

void EndlessTerrain::Clear() {
    snapshot.clear();
    for (const auto& [key, chunk] : terrainChunkDictionary) snapshot.push_back(key);
    // No list is passed, so the plants go at once instead of joining the demolition queue.
    for (const ChunkKey& key : snapshot) terrainChunkDictionary[key]->DestroyMe();
    terrainChunkDictionary.clear();
    pending.clear();  // their workers' results are dropped
    for (auto& holder : demolition)
        if (holder) engine::Destroy(holder.Get());
    demolition.clear();
    // The next trace starts at the origin looking along +x until real positions are switched on
    // again.
    useRealPosAndAngle = false;
}

void EndlessTerrain::Update() {
    slicesApplied = 0;
    // Looking at the front is enough: each entry gets the same delay, so the queue is ordered by
    // due frame. At most one slice is applied a frame, to spread the cost.
    if (!pending.empty() && pending.front().due <= engine::Time::frameCount && ApplySlice(waitForWorkers))
        slicesApplied = 1;
    const bool placing = VegetationHandler::instance && VegetationHandler::instance->Placing();
    if (!demolition.empty() && slicesApplied == 0 && !placing) RemovePlants(kPlantsRemovedPerFrame);
}

// Both loops end because a waiting ApplySlice either advances or drops the front entry, and
// RemovePlants with so large a count goes on until the queue is empty.
void EndlessTerrain::FinishPending() {
    while (!pending.empty()) ApplySlice(true);
    while (!demolition.empty()) RemovePlants(1 << 30);
}

void EndlessTerrain::CreateInBackground(TerrainChunk& chunk) {
    PendingChunk p;
    // The chunk is remembered by key and serial, not by pointer, since it can be destroyed before
    // the worker is done.
    p.key = chunk.key;
    p.serial = chunk.serial;
    p.due = engine::Time::frameCount + kApplyDelayFrames;
    std::function<void()> sample;
    if (VegetationHandler::instance) {
        // Prepared now, as a chunk built at once asks for its plants (the same seed and neighbours).
        VegetationHandler* handler = VegetationHandler::instance;
        p.sampling = std::make_shared<VegetationHandler::SamplingRequest>(
            handler->PrepareSampling(mapGenerator->terrainData.uniformScale, chunk.size, chunk.position));
        sample = handler->SampleJob(p.sampling);
    }
    // The sampling job runs on the same worker after the mesh, so the terrain slice need not wait
    // for the plants.
    p.terrain = mapGenerator->BuildInBackground(chunk.position, std::move(sample));
    pending.push_back(std::move(p));
}

bool EndlessTerrain::ApplySlice(bool wait) {
    static const int sliceMark = engine::Perf::Counter("chunk slice");
    PendingChunk& p = pending.front();
    auto ready = [wait](const auto& future) {
        // Even after waiting, the state is polled below, so both modes share one test.
        if (wait) future.wait();
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    auto it = terrainChunkDictionary.find(p.key);
    // The serial is compared as well because the cell may have been destroyed and built anew under
    // the same key. The false result leaves the frame free for removing plants.
    if (it == terrainChunkDictionary.end() || it->second->serial != p.serial) {
        pending.pop_front();  // destroyed before it was put in place
        return false;
    }
    TerrainChunk& chunk = *it->second;
    if (p.slice == 0) {
        if (!ready(p.terrain)) return false;
        engine::Perf::Scope scope(sliceMark);
        // The reference stays valid through this slice because the entry's future owns the data
        // until pop_front.
        MapGenerator::ChunkData& data = *p.terrain.get();
        std::shared_ptr<engine::Mesh> mesh = data.meshData->CreateMesh(data.colliderShape);
        if (chunk.meshCollider) chunk.meshCollider->SetSharedMesh(data.colliderShape);
        if (chunk.meshFilter) chunk.meshFilter->sharedMesh = mesh;
        // Activated last, when mesh and collider are both set, so the object does not appear half
        // built.
        if (chunk.meshObject) chunk.meshObject->SetActive(true);
        // Without a sampling request there is no second slice, and the entry counts as finished.
        p.slice = p.sampling ? 1 : kSlicesPerChunk;
    } else {
        if (!ready(p.sampling->points)) return false;
        engine::Perf::Scope scope(sliceMark);
        if (VegetationHandler::instance && instance) {
            engine::Handle<EndlessTerrain> owner(instance);
            ChunkKey k = chunk.key;
            uint64_t serial = chunk.serial;
            // The callback holds a handle and plain values, so it can run after the terrain or the
            // chunk is gone; an orphaned holder is then destroyed.
            VegetationHandler::instance->DeliverSampled(*p.sampling, [owner, k, serial](engine::GameObject* holder) {
                if (EndlessTerrain* terrain = owner.Get()) terrain->OnChunkVegetation(k, serial, holder);
                else engine::Destroy(holder);
            });
        }
        p.slice = kSlicesPerChunk;
    }
    if (p.slice >= kSlicesPerChunk) pending.pop_front();
    return true;
}

// Spends a budget of plants over the oldest holders. With 48 to spend and 60 plants, one call
// takes 48 and the next takes 12, destroys the holder and spends the other 36 on the next one. A
// holder with exactly 48 plants is itself removed on the following call.
void EndlessTerrain::RemovePlants(int count) {
    while (count > 0 && !demolition.empty()) {
        engine::GameObject* holder = demolition.front().Get();
        if (!holder) {
            demolition.pop_front();
            continue;
        }
        // Plants destroyed this frame leave their holder at its end: take from the back.
        removing.clear();
        const auto& children = holder->transform()->Children();
        // Plants are collected first and destroyed afterwards, so the child list is not walked
        // while it may be changing.
        for (auto c = children.rbegin(); c != children.rend() && static_cast<int>(removing.size()) < count; ++c)
            if (!(*c)->gameObject()->IsDestroying()) removing.push_back((*c)->gameObject());
        for (engine::GameObject* plant : removing) engine::Destroy(plant);
        count -= static_cast<int>(removing.size());
        if (count > 0) {  // nothing left under it
            engine::Destroy(holder);
            demolition.pop_front();
        }
    }
}

void EndlessTerrain::OnDestroy() {
    // Only the published instance clears the shared pointers; destroying another copy leaves them
    // alone.
    if (instance == this) {
        instance = nullptr;
        mapGenerator = nullptr;
    }
}

void EndlessTerrain::CheckForChunk(glm::vec2 key) {
    static const int chunkMark = engine::Perf::Counter("chunk");
    ChunkKey k = ChunkKey::From(key);
    if (terrainChunkDictionary.count(k)) return;
    engine::Perf::Scope scope(chunkMark);
    engine::Transform* parent = nullptr;
    if (Mess::instance && Mess::instance->allSceneObjects) parent = Mess::instance->allSceneObjects->transform();
    auto chunk = std::make_unique<TerrainChunk>();
    chunk->key = k;
    // Serials are not reused, which lets late results tell this chunk from an earlier one in the
    // same cell.
    chunk->serial = nextSerial++;
    TerrainChunk* raw = chunk.get();
    terrainChunkDictionary.emplace(k, std::move(chunk));
    foundMissingChunk = true;
    // Needs a generator, and applies only once the first view has been completed.
    const bool inBackground = mapGenerator && !generating && MapGenerator::alreadyStarted;
    raw->Build(key, chunkSize, parent, mapGenerator ? mapGenerator->textureData.terrainMaterial : nullptr, inBackground);
    // Follows Build because the request reads the size and position that Build sets.
    if (inBackground) CreateInBackground(*raw);
}

void EndlessTerrain::DestroyChunk(glm::vec2 chunkKey) {
    ChunkKey k = ChunkKey::From(chunkKey);
    auto it = terrainChunkDictionary.find(k);
    if (it == terrainChunkDictionary.end()) return;
    // The terrain goes now, while the plants' holder moves to the queue that Update works through.
    it->second->DestroyMe(&demolition);
    terrainChunkDictionary.erase(it);
    if (VegetationHandler::instance) VegetationHandler::instance->RemoveGeneratedPoints(k);
}

void EndlessTerrain::OnChunkVegetation(ChunkKey key, uint64_t serial, engine::GameObject* holder) {
    auto it = terrainChunkDictionary.find(key);
    if (it == terrainChunkDictionary.end() || it->second->serial != serial) {
        demolition.emplace_back(holder);  // its chunk went while the plants were placed
        return;
    }
    it->second->OnVegetationPlaced(holder);
}

// ---------------------------------------------------------------------------------------
// Tracing

template <class Visit>
int EndlessTerrain::March(glm::vec2 start, glm::vec2 u, float length, Visit&& visit) {
    // The number of whole steps that fit is the number of cells visited. A length of 5 gives 5
    // visits along an axis, but 7 on the diagonal, where a step is only 0.707 long. When not even
    // one fits, lastKey keeps its old value.
    const float steps = length / glm::length(u);
    int k = 0;
    for (; steps >= static_cast<float>(k + 1); ++k) {
        lastKey = chunkOfGivenPos(start + static_cast<float>(k) * u);
        visit(lastKey);
    }
    return k;
}

void EndlessTerrain::Check(glm::vec2 key, bool immediately) {
    // During a run the trace stops creating once one chunk was missing, yet the keys are still
    // gathered by the caller.
    if (immediately || !foundMissingChunk) CheckForChunk(key);
}

void EndlessTerrain::UpdateChunks(int rays, bool immediately) {
    // A chunk size of zero means InitializeTerrain has not succeeded, and it would be divided by
    // below.
    if (chunkSize <= 0 || rays < 1) return;
    // The angle between rays is divided by rays - 1, so a single ray is raised to two.
    rays = std::max(rays, 2);
    foundMissingChunk = false;
    if (static_cast<int>(rayEnd.size()) < rays) rayEnd.resize(static_cast<size_t>(rays), glm::vec2(0.0f));

    glm::vec2 V(0.0f);
    float theta = kPi;
    if (useRealPosAndAngle && viewer) {
        glm::vec3 p = viewer->position();
        V = glm::vec2(p.x, p.z) / (uniformScale * static_cast<float>(chunkSize));
        // A yaw of zero gives π/2, which Dir turns into (0, 1), the viewer's +z.
        theta = kPi / 2.0f + viewer->eulerAngles().y * degToRad;
    }
    const glm::vec2 C = chunkOfGivenPos(V);
    // Every cell this trace wants stays, whatever the destruction wedge below says of its
    // centre: a cell the creation wedge crosses near the viewer can have its centre outside the
    // wider wedge, and would be destroyed and built again every frame.
    keep.clear();
    auto keepKey = [&](glm::vec2 key) {
        ChunkKey k = ChunkKey::From(key);
        if (std::find(keep.begin(), keep.end(), k) == keep.end()) keep.push_back(k);
    };
    keepKey(C);
    // The viewer's own cell comes first, so it takes precedence over whatever the rays would find
    // missing.
    CheckForChunk(C);
    lastKey = C;
    const glm::vec2 R = relativePositionInChunk(V);
    CalculateDirections(R);
    auto check = [&](glm::vec2 key) {
        keepKey(key);
        Check(key, immediately);
    };

    // The fan of rays across the wedge.
    const float alpha0 = theta - usualFoVAngle / 2.0f;
    std::array<glm::vec2, 2> sideEnd = {C, C};
    for (int j = 0; j < rays; ++j) {
        // Spreads the rays evenly with both edges included; three rays fall on the left edge, the
        // middle and the right edge.
        glm::vec2 u = Dir(alpha0 + static_cast<float>(j) * usualFoVAngle / static_cast<float>(rays - 1));
        float len = glm::length(u);
        // The march starts where the ray leaves the diamond around the viewer's cell, as that cell
        // is already handled.
        glm::vec2 start = Hit(R, u / len) + C;
        March(start, u, rayLength, check);
        // The last point March visited: a length of 3.4 with steps of 1 visits k = 0, 1 and 2, so
        // this is start + 2u. The strip continues from here.
        rayEnd[size_t(j)] = start + (std::trunc(rayLength / len) - 1.0f) * u;
        // The end is stored before leaving, and later entries keep the values of an earlier trace.
        if (!immediately && foundMissingChunk) break;
        if (j == 0) sideEnd[0] = lastKey;
        if (j == rays - 1) sideEnd[1] = lastKey;
    }

    // The straight strip ahead when the wedge covers only part of the distance.
    if (!useFullFoV) {
        // Borrows rayLength for the strip; it is set back to the fan's length after the loop.
        CalculateRayLength(rayLength, 1);
        glm::vec2 u = Dir(theta);
        float len = glm::length(u);
        for (int j = 0; j < rays; ++j) {
            glm::vec2 end = rayEnd[size_t(j)];
            glm::vec2 start = Hit(relativePositionInChunk(end), u / len) + chunkOfGivenPos(end);
            int steps = March(start, u, rayLength, check);
            if (!immediately && foundMissingChunk) break;
            // Without a step lastKey belongs to another ray, so the fan's own end stays as the
            // side end.
            if (steps > 0) {
                if (j == 0) sideEnd[0] = lastKey;
                if (j == rays - 1) sideEnd[1] = lastKey;
            }
        }
        rayLength = usualRayLength * usualPart;
    }

    // The far edge between the two side ends.
    if (immediately || !foundMissingChunk) {
        glm::vec2 v = sideEnd[1] - sideEnd[0];
        float vLen = glm::length(v);
        // Equal ends leave no edge to walk and no direction to normalise.
        if (vLen > 0.0f) {
            glm::vec2 n = v / vLen;
            float phi = std::atan2(n.y, n.x);
            glm::vec2 w = n / (std::fabs(std::sin(phi)) + std::fabs(std::cos(phi)));
            float wLen = glm::length(w);
            // Starts at 1 because the first end is already checked. From (4, -2) to (4, 2) the
            // step is (0, 1) and the ratio 4, so (4, -1), (4, 0), (4, 1) and (4, 2) are visited.
            for (int I = 1; vLen / wLen >= static_cast<float>(I); ++I) {
                const glm::vec2 key = chunkOfGivenPos(sideEnd[0] + static_cast<float>(I) * w);
                keepKey(key);
                CheckForChunk(key);
            }
        }
    }

    // Keys that also stay: the destruction wedge's edges and, without the full field of view, the strip.
    const float beta0 = alpha0 - (destructionFoVAngle - usualFoVAngle) / 2.0f;
    for (float angle : {beta0, beta0 + destructionFoVAngle}) {
        glm::vec2 u = Dir(angle);
        glm::vec2 start = Hit(R, u / glm::length(u)) + C;
        March(start, u, rayLength, keepKey);
    }
    if (!useFullFoV) {
        CalculateRayLength(rayLength, 1);
        float gamma = theta;
        for (int j = 0; j < rays; ++j, gamma += destructionFoVAngle) {
            glm::vec2 u = Dir(gamma);
            glm::vec2 end = rayEnd[size_t(j)];
            glm::vec2 start = Hit(relativePositionInChunk(end), u / glm::length(u)) + chunkOfGivenPos(end);
            March(start, u, rayLength, keepKey);
        }
        rayLength = usualRayLength * usualPart;
    }

    // Everything else outside the destruction wedge goes.
    const glm::vec2 A(-std::cos(beta0), std::sin(beta0));
    const glm::vec2 B(-std::cos(beta0 + destructionFoVAngle), std::sin(beta0 + destructionFoVAngle));
    // DestroyChunk erases from the dictionary, so the loop runs over a copy of the keys.
    snapshot.clear();
    for (const auto& [key, chunk] : terrainChunkDictionary) snapshot.push_back(key);
    for (const ChunkKey& key : snapshot) {
        if (std::find(keep.begin(), keep.end(), key) != keep.end()) continue;
        glm::vec2 rel = key.ToVec() - V;
        // With the view along +x, a cell at (3, 0) is right of A and not right of B, so it stays;
        // one at (-3, 0) fails the first test and goes. Distance plays no part, so a chunk far
        // ahead inside the wedge also stays.
        bool inside = IsRight(A, rel) && !IsRight(B, rel);
        if (!inside) DestroyChunk(key.ToVec());
    }
}

void EndlessTerrain::Reflect(engine::Reflector& r) {
    r.Field("chunkSize", chunkSize);
    r.Field("uniformScale", uniformScale);
    r.Field("usualFoVAngle", usualFoVAngle);
    r.Field("destructionFoVAngle", destructionFoVAngle);
    r.Field("usualRayLength", usualRayLength);
    r.Field("rayLength", rayLength);
    r.Field("useFullFoV", useFullFoV);
    r.Field("useRealPosAndAngle", useRealPosAndAngle);
    r.Field("chunkCount", static_cast<int>(terrainChunkDictionary.size()));
}

// ---------------------------------------------------------------------------------------
// Chunks

void EndlessTerrain::TerrainChunk::Build(glm::vec2 coord, int chunkSize, engine::Transform* parent,
                                         std::shared_ptr<engine::Material> material, bool inBackground) {
    size = glm::vec2(static_cast<float>(chunkSize));
    // Kept in unscaled units, as the generator expects; the scale is applied only to the object's
    // transform.
    position = coord * static_cast<float>(chunkSize);
    engine::GameObject* go = engine::GameObject::Create("Terrain chunk");
    go->isStatic = true;
    if (inBackground) go->SetActive(false);  // until its mesh is in place
    meshObject = go;
    meshRenderer = go->AddComponent<engine::MeshRenderer>();
    meshFilter = go->AddComponent<engine::MeshFilter>();
    meshCollider = go->AddComponent<engine::MeshCollider>();
    meshRenderer->SetMaterial(std::move(material));
    const float scale = mapGenerator ? mapGenerator->terrainData.uniformScale : 1.0f;
    go->transform()->SetPosition(glm::vec3(position.x, 0.0f, position.y) * scale);
    go->transform()->SetParent(parent, true);
    go->transform()->SetLocalScale(glm::vec3(scale));
    if (inBackground) return;
    // Capturing this is fine here because the generator runs the callback before it returns.
    if (mapGenerator) mapGenerator->RequestMapData(position, [this](MapData& m) { OnMapDataReceived(m); });
}

void EndlessTerrain::TerrainChunk::OnMapDataReceived(MapData& mapData) {
    mapGenerator->RequestMeshData(mapData, [this](MeshData& md) { OnMeshDataReceived(md); });
}

void EndlessTerrain::TerrainChunk::OnMeshDataReceived(MeshData& meshData) {
    std::shared_ptr<engine::Mesh> mesh = meshData.CreateMesh();
    if (meshCollider)
        meshCollider->SetSharedMesh(meshData.useFlatShading() ? meshData.CreateColliderShape() : mesh->triangleMesh());
    if (meshFilter) meshFilter->sharedMesh = mesh;
    if (VegetationHandler::instance && instance) {
        engine::Handle<EndlessTerrain> owner(instance);
        ChunkKey k = key;
        uint64_t s = serial;
        VegetationHandler::instance->RequestVegetation(
            mapGenerator->terrainData.uniformScale, size, position, [owner, k, s](engine::GameObject* holder) {
                if (EndlessTerrain* terrain = owner.Get()) terrain->OnChunkVegetation(k, s, holder);
                else engine::Destroy(holder);
            });
    }
    if (meshObject) meshObject->SetActive(true);
}

void EndlessTerrain::TerrainChunk::OnVegetationPlaced(engine::GameObject* holder) {
    holder->isStatic = true;
    vegetationHolder = holder;
}

void EndlessTerrain::TerrainChunk::DestroyMe(std::deque<engine::Handle<engine::GameObject>>* plantsLeft) {
    if (meshObject) {
        // Takes the terrain out of view at once, even if the object itself lasts until the end of
        // the frame.
        meshObject->SetActive(false);
        engine::Destroy(meshObject.Get());
    }
    if (vegetationHolder && plantsLeft) plantsLeft->push_back(vegetationHolder);
    else if (vegetationHolder) engine::Destroy(vegetationHolder.Get());
    meshObject.Reset();
    vegetationHolder.Reset();
}

}  // namespace game

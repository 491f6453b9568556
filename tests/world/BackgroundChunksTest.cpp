#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshFilter.h"
#include "WorldFixture.h"

using game::ChunkKey;
using game::EndlessTerrain;
using game::MapGenerator;

namespace {

// FNV-1a over integers and the bytes of floats.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Add(uint32_t bits) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 255u)) * 1099511628211ull;
    }
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Add(bits);
    }
    void Add(int i) { Add(static_cast<uint32_t>(i)); }
    void Add(glm::vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
};

// Puts the worker count (and the workers' lateness) back after each test.
struct WorkerSettings {
    int threads = MapGenerator::WorkerThreads();
    ~WorkerSettings() {
        MapGenerator::SetWorkerThreads(threads);
        MapGenerator::workerYields = 0;
    }
};

}  // namespace

class BackgroundChunks : public WorldTest {
protected:
    void TearDown() override {
        MapGenerator::WaitForWorkers();
        WorldTest::TearDown();
    }

    // One frame of a run: the frame loop, then the chunk manager's trace as the camera calls it.
    static void RunFrame(EndlessTerrain& terrain) {
        engine::FrameLoop::Frame(engine::Time::fixedDeltaTime);
        terrain.UpdateChunks();
    }

    // A run over the first world: the first view at once, then a viewer that drives ahead and
    // turns, so that chunks are built in the background and destroyed. The hash covers, frame by
    // frame, which chunks exist and which have their terrain, and at the end every terrain vertex
    // and every plant.
    uint64_t DriveAndHash(int threads, int yields, size_t* backgroundChunks = nullptr) {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
        engine::Random::Seed(99);
        MapGenerator::SetWorkerThreads(threads);
        MapGenerator::workerYields = yields;
        game::Data world = ShippedWorlds().at(0);
        Rig rig = MakeRig(world, 3);
        auto* viewer = engine::GameObject::Create("viewer");
        rig.terrain->viewer = viewer->transform();
        rig.terrain->StartGenerating();
        rig.terrain->useRealPosAndAngle = true;
        const float chunkWorld = static_cast<float>(rig.terrain->chunkSize) * rig.terrain->uniformScale;
        Hash hash;
        std::set<uint64_t> built;
        size_t seenPending = 0;
        for (int frame = 0; frame < 240; ++frame) {
            const float t = static_cast<float>(frame);
            viewer->transform()->SetPosition(glm::vec3(t * 0.03f, 0.0f, t * 0.01f) * chunkWorld);
            viewer->transform()->SetEulerAngles(glm::vec3(0.0f, 90.0f - t * 0.25f, 0.0f));
            RunFrame(*rig.terrain);
            seenPending = std::max(seenPending, rig.terrain->PendingChunkCount());
            for (const auto& [key, chunk] : rig.terrain->terrainChunkDictionary) {
                hash.Add(key.x), hash.Add(key.y);
                const bool hasMesh = chunk->meshFilter && chunk->meshFilter->sharedMesh;
                hash.Add(hasMesh ? 1 : 0);
                if (hasMesh) built.insert(chunk->serial);
            }
            hash.Add(rig.terrain->slicesLastFrame());
        }
        for (int frame = 0; frame < 120; ++frame) RunFrame(*rig.terrain);  // the plants' placement ends
        size_t plants = 0;
        for (const auto& [key, chunk] : rig.terrain->terrainChunkDictionary) {
            if (!chunk->meshFilter || !chunk->meshFilter->sharedMesh) continue;
            for (glm::vec3 v : chunk->meshFilter->sharedMesh->vertices()) hash.Add(v);
            if (!chunk->vegetationHolder) continue;
            for (engine::Transform* p : chunk->vegetationHolder->transform()->Children()) {
                hash.Add(p->position());
                hash.Add(p->localScale());
                ++plants;
            }
        }
        EXPECT_GT(plants, 0u);
        if (backgroundChunks) *backgroundChunks = seenPending;
        return hash.h;
    }
};

// The schedule is the frame count alone: the same chunks get their terrain and plants on the same
// frames however many workers there are and however late they are.
TEST_F(BackgroundChunks, SameRunWithAnyWorkerCountOrDelay) {
    WorkerSettings restore;
    size_t background = 0;
    const uint64_t inline0 = DriveAndHash(0, 0, &background);
    EXPECT_GT(background, 0u) << "no chunk was built in the background";
    struct Case {
        int threads, yields;
    };
    for (Case c : {Case{1, 0}, Case{3, 0}, Case{1, 20000}, Case{3, 50000}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " workers, " << c.yields << " yields");
        EXPECT_EQ(DriveAndHash(c.threads, c.yields), inline0);
    }
}

// A chunk built in the background has the terrain and the plant samples it would have had built
// at once, from the same state of the engine's random stream.
TEST_F(BackgroundChunks, SameChunkAsOneBuiltAtOnce) {
    WorkerSettings restore;
    MapGenerator::SetWorkerThreads(2);
    game::Data world = ShippedWorlds().at(0);
    struct Built {
        std::vector<glm::vec3> vertices;
        std::vector<glm::vec3> samples;
        bool grid = false;
    };
    auto build = [&](bool inBackground) {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
        engine::Random::Seed(5);
        Rig rig = MakeRig(world, 11);
        rig.terrain->CheckForChunk({-1, 0});  // a neighbour whose samples constrain the chunk's edge
        MapGenerator::alreadyStarted = inBackground;
        rig.terrain->CheckForChunk({0, 0});
        EndlessTerrain::TerrainChunk& chunk = *rig.terrain->terrainChunkDictionary.at(ChunkKey{0, 0});
        EXPECT_EQ(chunk.meshFilter->sharedMesh == nullptr, inBackground);
        rig.terrain->FinishPending();
        Built b;
        if (!chunk.meshFilter->sharedMesh || !chunk.meshCollider->sharedMesh()) {
            ADD_FAILURE() << "no terrain";
            return b;
        }
        EXPECT_TRUE(chunk.meshObject->activeSelf());
        b.vertices = chunk.meshFilter->sharedMesh->vertices();
        b.grid = chunk.meshCollider->sharedMesh()->grid.has_value();
        auto points = rig.vegetation->GeneratedPointsOf(ChunkKey{0, 0});
        if (points) b.samples = points->points;
        MapGenerator::WaitForWorkers();
        return b;
    };
    const Built now = build(false), later = build(true);
    ASSERT_FALSE(now.samples.empty());
    EXPECT_TRUE(later.grid);
    EXPECT_EQ(later.vertices, now.vertices);
    EXPECT_EQ(later.samples, now.samples);
}

// Several chunks asked for in one frame are put in place one slice a frame, the first slice on
// the fixed frame after the request; the terrain is hidden until it has its mesh.
TEST_F(BackgroundChunks, OneSliceAFrameFromAFixedFrame) {
    WorkerSettings restore;
    MapGenerator::SetWorkerThreads(2);
    game::Data world = ShippedWorlds().at(0);
    Rig rig = MakeRig(world, 4);
    rig.terrain->StartGenerating();
    const std::vector<glm::vec2> keys = {{0, 5}, {1, 5}, {2, 5}, {3, 5}};
    for (glm::vec2 k : keys) rig.terrain->CheckForChunk(k);
    auto& chunks = rig.terrain->terrainChunkDictionary;
    auto withMesh = [&] {
        int n = 0;
        for (glm::vec2 k : keys) {
            const auto& c = *chunks.at(ChunkKey::From(k));
            const bool has = c.meshFilter->sharedMesh != nullptr;
            EXPECT_EQ(c.meshObject->activeSelf(), has);
            n += has;
        }
        return n;
    };
    EXPECT_EQ(withMesh(), 0);
    EXPECT_EQ(rig.terrain->PendingChunkCount(), keys.size());
    const int slices = static_cast<int>(keys.size()) * EndlessTerrain::kSlicesPerChunk;
    int applied = 0;
    for (int frame = 1; frame <= EndlessTerrain::kApplyDelayFrames + slices + 2; ++frame) {
        Steps(1);
        const int s = rig.terrain->slicesLastFrame();
        EXPECT_LE(s, 1) << "frame " << frame;
        if (frame < EndlessTerrain::kApplyDelayFrames) {
            EXPECT_EQ(s, 0) << "frame " << frame;
        }
        applied += s;
        // Each chunk's terrain comes with its first slice.
        EXPECT_EQ(withMesh(), (applied + 1) / EndlessTerrain::kSlicesPerChunk) << "frame " << frame;
    }
    EXPECT_EQ(applied, slices);
    EXPECT_EQ(rig.terrain->PendingChunkCount(), 0u);
    Steps(120);
    for (glm::vec2 k : keys) EXPECT_TRUE(chunks.at(ChunkKey::From(k))->vegetationHolder) << k.x;
}

// A destroyed chunk leaves the dictionary and loses its terrain at once; its plants go a few a
// frame, on frames free of other chunk work. A chunk destroyed before it was put in place never
// gets its terrain.
TEST_F(BackgroundChunks, DestroyedChunksGoInSlices) {
    WorkerSettings restore;
    MapGenerator::SetWorkerThreads(1);
    game::Data world = ShippedWorlds().at(0);
    Rig rig = MakeRig(world, 4);
    rig.terrain->StartGenerating();
    Steps(120);
    auto& chunks = rig.terrain->terrainChunkDictionary;
    auto it = std::max_element(chunks.begin(), chunks.end(), [](const auto& a, const auto& b) {
        auto count = [](const auto& c) { return c.second->vegetationHolder ? c.second->vegetationHolder->transform()->Children().size() : 0u; };
        return count(a) < count(b);
    });
    ASSERT_NE(it, chunks.end());
    const ChunkKey key = it->first;
    engine::Handle<engine::GameObject> terrainObject = it->second->meshObject;
    engine::Handle<engine::GameObject> holder = it->second->vegetationHolder;
    ASSERT_TRUE(holder);
    size_t plants = holder->transform()->Children().size();
    ASSERT_GT(plants, static_cast<size_t>(EndlessTerrain::kPlantsRemovedPerFrame));

    rig.terrain->DestroyChunk(key.ToVec());
    EXPECT_FALSE(chunks.count(key));
    EXPECT_FALSE(rig.vegetation->HasGeneratedPoints(key));
    Steps(1);
    EXPECT_FALSE(terrainObject);
    ASSERT_TRUE(holder);
    EXPECT_GE(holder->transform()->Children().size() + EndlessTerrain::kPlantsRemovedPerFrame, plants);
    plants = holder->transform()->Children().size();
    int frames = 0;
    while (holder && frames < 1000) {
        Steps(1);
        ++frames;
        if (!holder) break;
        const size_t left = holder->transform()->Children().size();
        EXPECT_GE(left + EndlessTerrain::kPlantsRemovedPerFrame, plants) << "frame " << frames;
        plants = left;
    }
    EXPECT_FALSE(holder);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(rig.terrain->HoldersBeingRemoved(), 0u);

    // Asked for and destroyed before its first slice.
    rig.terrain->CheckForChunk({0, 9});
    rig.terrain->DestroyChunk({0, 9});
    Steps(EndlessTerrain::kApplyDelayFrames + 4);
    EXPECT_FALSE(chunks.count(ChunkKey{0, 9}));
    EXPECT_EQ(rig.terrain->PendingChunkCount(), 0u);
    EXPECT_FALSE(rig.vegetation->HasGeneratedPoints(ChunkKey{0, 9}));
}

// Every run's start has its whole first view at once, also after a run that built chunks in the
// background and a reset that dropped some still on workers.
TEST_F(BackgroundChunks, RunStartHasItsWholeFirstView) {
    WorkerSettings restore;
    MapGenerator::SetWorkerThreads(2);
    MapGenerator::workerYields = 20000;
    game::Data world = ShippedWorlds().at(0);
    Rig rig = MakeRig(world, 4);
    auto& chunks = rig.terrain->terrainChunkDictionary;
    auto expectComplete = [&] {
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(rig.terrain->PendingChunkCount(), 0u);
        for (const auto& [key, chunk] : chunks) {
            EXPECT_TRUE(chunk->meshFilter->sharedMesh) << key.x << "," << key.y;
            EXPECT_TRUE(chunk->meshObject->activeSelf()) << key.x << "," << key.y;
            EXPECT_TRUE(chunk->meshCollider->sharedMesh()) << key.x << "," << key.y;
        }
    };
    rig.terrain->StartGenerating();
    expectComplete();
    for (glm::vec2 k : {glm::vec2(0, 7), glm::vec2(1, 7)}) rig.terrain->CheckForChunk(k);
    ASSERT_EQ(rig.terrain->PendingChunkCount(), 2u);
    rig.vegetation->Clear();
    rig.terrain->Clear();
    EXPECT_EQ(rig.terrain->PendingChunkCount(), 0u);
    rig.terrain->StartGenerating();
    expectComplete();
    Steps(60);
    for (const auto& [key, chunk] : chunks) EXPECT_TRUE(chunk->vegetationHolder) << key.x << "," << key.y;
}

/*
 * Checks the terrain's chunk geometry with direct calls first, then drives a whole rig built from
 * a shipped world. The geometry tests fix how a position becomes a chunk key, how an angle becomes
 * a direction, and where a ray leaves the diamond |x| + |y| = 1. The rig tests call CheckForChunk,
 * StartGenerating or UpdateChunks and read the outcome from terrainChunkDictionary, whose keys
 * count chunks along world x and z. StartGenerating fills the view wedge in one call, while
 * UpdateChunks adds at most one chunk per trace and drops those left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshFilter.h"
#include "WorldFixture.h"

using game::ChunkKey;
using game::EndlessTerrain;

namespace {
constexpr float kPi = 3.14159265358979f;
}

TEST(EndlessTerrainGeometry, ChunkKeysAndPositionsInsideChunks) {
    struct Case {
        glm::vec2 pos, key, relative;
    };
    // Key and relative position treat a border differently. Ties round to the even key, so 2.5
    // gives 2 and 3.5 gives 4, while the relative position stays in the half-open range from −0.5
    // up to 0.5. At 2.5 it is therefore −0.5, the offset from chunk 3, although the key says 2.
    const Case cases[] = {
        {{2.5f, -0.5f}, {2, 0}, {-0.5f, -0.5f}}, {{1.25f, -0.75f}, {1, -1}, {0.25f, 0.25f}},
        {{-1.5f, 3.5f}, {-2, 4}, {-0.5f, -0.5f}}, {{0.49f, -2.2f}, {0, -2}, {0.49f, -0.2f}},
    };
    for (const Case& c : cases) {
        glm::vec2 key = EndlessTerrain::chunkOfGivenPos(c.pos);
        EXPECT_EQ(key.x, c.key.x) << c.pos.x;
        EXPECT_EQ(key.y, c.key.y) << c.pos.y;
        glm::vec2 rel = EndlessTerrain::relativePositionInChunk(c.pos);
        EXPECT_NEAR(rel.x, c.relative.x, 1e-5f);
        EXPECT_NEAR(rel.y, c.relative.y, 1e-5f);
        EXPECT_GE(rel.x, -0.5f);
        EXPECT_LT(rel.x, 0.5f);
    }
}

// An angle of π points along +x and π/2 along +y. The result is scaled so that |x| + |y| = 1, not
// to unit length: 3π/4 gives (0.5, 0.5), whose length is about 0.707.
TEST(EndlessTerrainGeometry, DirectionsLieOnTheDiamond) {
    glm::vec2 d = EndlessTerrain::Dir(kPi);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    d = EndlessTerrain::Dir(3 * kPi / 4);
    EXPECT_NEAR(d.x, 0.5f, 1e-6f);
    EXPECT_NEAR(d.y, 0.5f, 1e-6f);
    d = EndlessTerrain::Dir(kPi / 2);  // a yaw of 0 looks along +z
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    // The sweep passes through all four quadrants, so both signs of x and y are covered.
    for (float a = -3.0f; a < 3.0f; a += 0.37f) {
        glm::vec2 u = EndlessTerrain::Dir(a);
        EXPECT_NEAR(std::fabs(u.x) + std::fabs(u.y), 1.0f, 1e-5f);
    }
}

TEST(EndlessTerrainGeometry, WedgeAnglesAndStartRays) {
    EndlessTerrain t;
    t.usualFoVAngle = EndlessTerrain::FoVAngleFor(60.0f, 0.5625f);
    // The expected value equals 60° in radians times the aspect, plus 0.1: 1.0472 × 0.5625 + 0.1 ≈
    // 0.689.
    EXPECT_NEAR(t.usualFoVAngle, 0.689f, 1e-3f);
    EXPECT_NEAR(t.usualFoVAngle + 0.5f, 1.189f, 1e-3f);
    t.usualRayLength = 10.0f;
    // With length 10 the far end of the wedge is an arc of about 10 × 0.689 ≈ 6.9 chunks, in line
    // with 7 rays. With length 0.1 the arc is about 0.07 and the count stays at its minimum.
    EXPECT_EQ(t.StartRayCount(), 7);
    t.usualRayLength = 0.1f;
    EXPECT_EQ(t.StartRayCount(), 2);  // never a single ray (the fan would divide by zero)
}

TEST(EndlessTerrainGeometry, RaysLeaveTheDiamondOnItsEdge) {
    EndlessTerrain t;
    t.CalculatePoints();
    struct Case {
        glm::vec2 pos, dir, hit;
    };
    // The fifth case, traced: from (−0.5, −0.5) along (0.6, 0.8) the sum x + y grows from −1 by
    // 1.4 per unit, so it reaches 1 after 2 / 1.4 ≈ 1.4286 units, at (0.357, 0.643).
    const Case cases[] = {
        {{0, 0}, {1, 0}, {1, 0}},
        {{0.25f, 0.25f}, {0, 1}, {0.25f, 0.75f}},
        {{-0.2f, 0.1f}, {-1, 0}, {-0.9f, 0.1f}},
        {{0, 0}, {0.70710678f, -0.70710678f}, {0.5f, -0.5f}},
        {{-0.5f, -0.5f}, {0.6f, 0.8f}, {0.35714286f, 0.64285714f}},  // from the boundary across
        {{-0.5f, -0.5f}, {-0.70710678f, 0.70710678f}, {-0.5f, -0.5f}},  // along it: no edge, the position itself
    };
    for (const Case& c : cases) {
        glm::vec2 h = t.Hit(c.pos, c.dir);
        EXPECT_NEAR(h.x, c.hit.x, 1e-5f) << c.pos.x << "," << c.pos.y;
        EXPECT_NEAR(h.y, c.hit.y, 1e-5f) << c.pos.x << "," << c.pos.y;
    }
    // With +y as ahead, +x counts as right and −x as left.
    EXPECT_TRUE(EndlessTerrain::IsRight({0, 1}, {1, 0}));
    EXPECT_FALSE(EndlessTerrain::IsRight({0, 1}, {-1, 0}));
}

class EndlessTerrainTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        worlds = ShippedWorlds();
    }
    std::vector<game::Data> worlds;
};

TEST_F(EndlessTerrainTest, ChunkIsCompleteWhenItsCheckReturns) {
    Rig rig = MakeRig(worlds.at(0), 7, false);
    // No frame is run after this call, so mesh, collider and placement must all be ready when it
    // returns.
    rig.terrain->CheckForChunk({2, -1});
    ASSERT_EQ(rig.terrain->terrainChunkDictionary.size(), 1u);
    EndlessTerrain::TerrainChunk& c = *rig.terrain->terrainChunkDictionary.at(ChunkKey{2, -1});
    ASSERT_TRUE(c.meshObject);
    EXPECT_TRUE(c.meshObject->activeSelf());
    EXPECT_TRUE(c.meshObject->isStatic);
    ASSERT_TRUE(c.meshFilter->sharedMesh);
    int vpl = worlds[0].terrainData.mapChunkSize;
    // A side of vpl vertices has vpl − 1 quads, and each quad takes two triangles, hence six
    // indices.
    EXPECT_EQ(c.meshFilter->sharedMesh->triangles().size(), size_t((vpl - 1) * (vpl - 1) * 6));
    ASSERT_TRUE(c.meshCollider->sharedMesh());
    EXPECT_TRUE(c.meshCollider->sharedMesh()->grid.has_value());
    float s = worlds[0].terrainData.uniformScale;
    glm::vec3 p = c.meshObject->transform()->position();
    // The key's second component becomes world z. Both are multiplied by the chunk size and by the
    // uniform scale, because the object itself is scaled too.
    EXPECT_FLOAT_EQ(p.x, 2 * rig.terrain->chunkSize * s);
    EXPECT_FLOAT_EQ(p.z, -1 * rig.terrain->chunkSize * s);
    EXPECT_FLOAT_EQ(c.meshObject->transform()->localScale().y, s);
}

TEST_F(EndlessTerrainTest, StartGeneratingFillsTheWedgeAheadAlongPlusX) {
    for (bool full : {false, true}) {
        Rig rig = MakeRig(worlds.at(0), 7, false);
        rig.terrain->InitializeTerrain(full);
        rig.terrain->StartGenerating();
        auto& chunks = rig.terrain->terrainChunkDictionary;
        EXPECT_TRUE(chunks.count(ChunkKey{0, 0}));
        // The ray length is cut to whole chunks and the last one is left out, as the ray may end
        // before its cell. A length below 2 would leave this loop with nothing to check.
        int reach = static_cast<int>(rig.terrain->usualRayLength);
        for (int x = 1; x < reach; ++x) EXPECT_TRUE(chunks.count(ChunkKey{x, 0})) << x << " full " << full;
        // One column behind the viewer's cell is tolerated.
        for (const auto& [key, chunk] : chunks) EXPECT_GE(key.x, -1) << key.x << "," << key.y;
        rig.terrain->Clear();
        EXPECT_TRUE(chunks.empty());
    }
}

TEST_F(EndlessTerrainTest, PerFrameTraceCreatesOneChunkAndDestroysWhatIsBehind) {
    Rig rig = MakeRig(worlds.at(0), 7, false);
    auto& chunks = rig.terrain->terrainChunkDictionary;
    rig.terrain->UpdateChunks();
    ASSERT_EQ(chunks.size(), 1u);  // the viewer's own cell, and nothing else that frame
    EXPECT_TRUE(chunks.count(ChunkKey{0, 0}));
    rig.terrain->UpdateChunks();
    EXPECT_EQ(chunks.size(), 2u);

    rig.terrain->StartGenerating();
    // The count is taken before the stray chunk is added behind the viewer. Returning to it after
    // the trace shows that the stray went and that no other chunk took its place.
    size_t whole = chunks.size();
    rig.terrain->CheckForChunk({-3, 0});
    rig.terrain->UpdateChunks();
    EXPECT_FALSE(chunks.count(ChunkKey{-3, 0}));
    EXPECT_TRUE(chunks.count(ChunkKey{1, 0}));  // ahead on the centre line
    EXPECT_EQ(chunks.size(), whole);  // the wedge was already complete: nothing new
}

TEST_F(EndlessTerrainTest, WedgeFollowsTheViewer) {
    Rig rig = MakeRig(worlds.at(0), 7, false);
    auto* viewer = engine::GameObject::Create("viewer");
    rig.terrain->viewer = viewer->transform();
    rig.terrain->useRealPosAndAngle = true;
    float chunkWorld = rig.terrain->chunkSize * rig.terrain->uniformScale;
    viewer->transform()->SetPosition(glm::vec3(0.0f, 0.0f, 10.0f * chunkWorld));
    viewer->transform()->SetEulerAngles(glm::vec3(0.0f, 0.0f, 0.0f));  // looking along +z
    rig.terrain->StartGenerating();
    auto& chunks = rig.terrain->terrainChunkDictionary;
    EXPECT_TRUE(chunks.count(ChunkKey{0, 10}));
    EXPECT_TRUE(chunks.count(ChunkKey{0, 11}));
    EXPECT_FALSE(chunks.count(ChunkKey{0, 8}));
    // This cell would be filled if the wedge still started at the origin along +x, so its absence
    // shows that the viewer's pose is used.
    EXPECT_FALSE(chunks.count(ChunkKey{1, 0}));
}

// A viewer standing still keeps the chunks it has: once the wedge is complete, another trace
// from the same pose neither creates nor destroys one. A cell the creation wedge passes through
// near the viewer may have its centre outside the wider destruction wedge; it was destroyed and
// built again every frame (a chunk with its plants per frame, a long endless run's memory
// climbing by the hundred megabytes).
TEST_F(EndlessTerrainTest, AStandingViewerNeitherBuildsNorDropsChunks) {
    Rig rig = MakeRig(worlds.at(0), 7, false);
    auto* viewer = engine::GameObject::Create("viewer");
    rig.terrain->viewer = viewer->transform();
    rig.terrain->useRealPosAndAngle = true;
    // The phone's wedge (540 × 1170 portrait) as the game sets it.
    rig.terrain->usualFoVAngle = 0.5833f;
    // The destruction wedge is wider than the creation wedge, so a chunk near the rim isn't
    // dropped as soon as it is made.
    rig.terrain->destructionFoVAngle = rig.terrain->usualFoVAngle + 0.5f;
    rig.terrain->InitializeTerrain(false);
    const float chunkWorld = rig.terrain->chunkSize * rig.terrain->uniformScale;
    auto& chunks = rig.terrain->terrainChunkDictionary;
    // Serials tell a kept chunk from one rebuilt under the same key, which a comparison of keys or
    // counts would miss.
    auto serials = [&] {
        std::vector<uint64_t> s;
        for (const auto& [key, chunk] : chunks) s.push_back(chunk->serial);
        return s;
    };
    struct Pose {
        glm::vec2 cell;     // viewer position in chunks
        float headingDeg;   // the viewer's yaw
    };
    std::vector<Pose> poses = {{{11.1884f, -2.06264f}, 119.896f}};  // where an endless run thrashed
    // Chunks are centred on whole numbers, so 0.45 lies just inside the border at 0.5 and 0.8 is
    // already in the next cell. With 48 headings for each x, this adds 144 poses.
    for (float x : {0.1f, 0.45f, 0.8f})
        for (float heading = 0.0f; heading < 360.0f; heading += 7.5f) poses.push_back({{x, 0.3f}, heading});
    for (const Pose& p : poses) {
        SCOPED_TRACE(testing::Message() << "pose " << p.cell.x << "," << p.cell.y << " heading " << p.headingDeg);
        viewer->transform()->SetPosition(glm::vec3(p.cell.x, 0.0f, p.cell.y) * chunkWorld);
        viewer->transform()->SetEulerAngles(glm::vec3(0.0f, p.headingDeg, 0.0f));
        // A trace adds at most one chunk, so filling the wedge takes many frames. Chunks left from
        // the previous pose are still there at the start, and the loop ends at the first trace
        // that finds nothing missing.
        for (int frame = 0; frame < 64; ++frame) {
            rig.terrain->UpdateChunks();
            if (!rig.terrain->foundMissingChunk) break;
        }
        ASSERT_FALSE(rig.terrain->foundMissingChunk) << "the wedge never completes";
        const std::vector<uint64_t> before = serials();
        // Two traces are run so that a chunk dropped in one and rebuilt in the next is noticed as
        // well.
        rig.terrain->UpdateChunks();
        rig.terrain->UpdateChunks();
        EXPECT_EQ(serials(), before);
    }
}

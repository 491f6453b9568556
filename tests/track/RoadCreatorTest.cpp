// The road mesh: reference pieces stretched along a segment, their carry into the next
// segment, placement on the curve, deletion from the front, and the contact rule.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "TrackFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "game/track/TrackModels.h"
#include "game/world/RoadCorridor.h"
#include "game/world/Vegetation.h"

namespace {

// A reference piece of the given vertex count inside the box (2, 0.5, 1), with
// `indexCount` indices that stay within its vertices.
std::shared_ptr<engine::Mesh> BoxPiece(int vertexCount, int indexCount) {
    std::vector<glm::vec3> verts;
    for (int k = 0; k < vertexCount; ++k) {
        const float x = (k % 2) ? 1.0f : -1.0f;
        const float y = ((k / 2) % 2) ? 0.25f : -0.25f;
        const float z = -0.5f + static_cast<float>(k) / static_cast<float>(vertexCount - 1);
        verts.push_back({x, y, z});
    }
    std::vector<uint32_t> tris;
    for (int k = 0; k < indexCount; ++k) tris.push_back(static_cast<uint32_t>(k % vertexCount));
    auto m = engine::Mesh::Create("piece");
    m->SetVertices(verts);
    m->SetTriangles(tris);
    m->SetUVs(std::vector<glm::vec2>(verts.size(), glm::vec2(0.5f)));
    return m;
}

// A straight path along x whose segments have the given estimated lengths (1.5 × chord).
std::shared_ptr<game::BezierPath> StraightPath(std::vector<float> lengths, float startX = 0.0f) {
    std::vector<glm::vec3> pts{{startX, 0, 0}, {}, {}};
    float x = startX + lengths[0] / 1.5f;
    pts.push_back({x, 0, 0});
    auto path = std::make_shared<game::BezierPath>(pts);
    path->AutoSetControlPoints(true);
    for (size_t i = 1; i < lengths.size(); ++i) {
        x += lengths[i] / 1.5f;
        path->AddSegment({x, 0, 0});
    }
    return path;
}

class RoadTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        Build();
    }
    void BuildNow(int seg) {
        rc->StartRoutine(rc->AddSegment(seg, {}, game::SegmentType::normal, true));
    }
};

}  // namespace

TEST_F(RoadTest, SizesFollowTheWorldScale) {
    EXPECT_FLOAT_EQ(rc->roadLength, 3.5f);
    EXPECT_FLOAT_EQ(game::RoadCreator::roadWidth, 1.68f);
    EXPECT_FLOAT_EQ(game::RoadCreator::roadHeight, 0.28f);
    game::RoadCreator::path = StraightPath({65.0f, 65.0f});
    BuildNow(0);
    auto* box = rc->colliderObjects.at(0)->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size().x, 2.184f, 1e-5f);
    EXPECT_EQ(rc->colliderObjects.at(0)->layer, 10);
}

TEST_F(RoadTest, PieceVerticesMapToWidthHeightAndLength) {
    rc->SetReference(*BoxPiece(40, 60));
    rc->curveLength = 65.0f;
    const auto piece = rc->adaptedMesh(7.0f, 100);
    // Vertex 39 is (1, 0.25, 0.5); vertex 0 is (−1, −0.25, −0.5).
    EXPECT_FLOAT_EQ(piece.vertsPercWidth[39], 1.0f);
    EXPECT_FLOAT_EQ(piece.vertsPercHeight[39], 0.0f);
    EXPECT_NEAR(piece.vertsPercLength[39], (7.0f + 3.5f) / 65.0f, 1e-6f);
    EXPECT_FLOAT_EQ(piece.vertsPercWidth[0], -1.0f);
    EXPECT_FLOAT_EQ(piece.vertsPercHeight[0], -0.5f);
    EXPECT_NEAR(piece.vertsPercLength[0], 7.0f / 65.0f, 1e-6f);
    ASSERT_EQ(piece.tris.size(), 60u);
    EXPECT_EQ(piece.tris[0], 100);
    EXPECT_EQ(piece.uvs.size(), 40u);
}

TEST_F(RoadTest, EighteenPiecesAndACarryIntoTheNextSegment) {
    rc->SetReference(*BoxPiece(40, 60));
    game::RoadCreator::path = StraightPath({65.0f, 66.0f, 65.0f});
    BuildNow(0);
    EXPECT_NEAR(rc->roadsInThisSegment, 18.5714f, 1e-3f);
    ASSERT_EQ(rc->vertsInSegment.size(), 1u);
    EXPECT_EQ(rc->vertsInSegment[0], 18 * 40);
    EXPECT_EQ(rc->trisInSegment[0], 18 * 60);
    EXPECT_NEAR(rc->distanceLastPointToPillar, -2.0f, 1e-3f);
    // The next segment starts 2 units early: its first vertices lie on the previous segment.
    BuildNow(1);
    EXPECT_EQ(rc->vertsInSegment[1], 19 * 40);
    const float lastX = rc->mesh.vertsPos[18 * 40 - 1].x;
    const float firstX = rc->mesh.vertsPos[18 * 40].x;
    EXPECT_NEAR(lastX, firstX, 0.05f);  // back to back
    // Delete the first: 760 vertices left and the first 1140 indices, all below 760.
    rc->DeleteSegment();
    EXPECT_EQ(rc->mesh.VertexCount(), 760);
    ASSERT_EQ(rc->mesh.tris.size(), 1140u);
    for (int t : rc->mesh.tris) ASSERT_LT(t, 760);
    EXPECT_EQ(rc->vertsInSegment, std::vector<int>{760});
}

TEST_F(RoadTest, VerticesSitOnTheCurveInItsFrame) {
    game::RoadCreator::path = StraightPath({65.0f, 65.0f});
    BuildNow(0);
    // Along +x the right axis is −z; the reference rim top is at the curve height.
    const auto& m = rc->mesh;
    bool sawEdge = false;
    for (int k = 0; k < m.VertexCount(); ++k) {
        const glm::vec3 p = m.vertsPos[static_cast<size_t>(k)];
        EXPECT_NEAR(p.z, -m.vertsPercWidth[static_cast<size_t>(k)] * 0.84f, 1e-4f);
        EXPECT_NEAR(p.y, m.vertsPercHeight[static_cast<size_t>(k)] * 0.28f, 1e-4f);
        if (m.vertsPercWidth[static_cast<size_t>(k)] == 1.0f) sawEdge = true;
    }
    EXPECT_TRUE(sawEdge);
}

TEST_F(RoadTest, SpreadBuildMovesAQuarterPerFrameAndTheRemainderLast) {
    // 38 vertices × 19 pieces = 722 points: parts of 180, 180, 180 and 182.
    rc->SetReference(*BoxPiece(38, 36));
    game::RoadCreator::path = StraightPath({68.0f, 65.0f}, 200.0f);
    rc->StartRoutine(rc->AddSegment(0, {}, game::SegmentType::normal, false));
    auto placed = [&] {
        int n = 0;
        for (glm::vec3 p : rc->Building().vertsPos) n += p.x > 100.0f;
        return n;
    };
    ASSERT_EQ(rc->Building().VertexCount(), 722);
    std::vector<int> perFrame;
    int before = 0;
    for (int f = 0; f < 7; ++f) {
        Frames(1);
        const int now = placed();
        perFrame.push_back(now - before);
        before = now;
    }
    // Frame 1: forwards; frames 2–5: the four parts; then collider, placement's frame.
    EXPECT_EQ(perFrame, (std::vector<int>{0, 180, 180, 180, 182, 0, 0}));
    EXPECT_EQ(rc->vertsInSegment, std::vector<int>{722});
}

TEST_F(RoadTest, TouchingVegetationRemovesItAndNothingElse) {
    struct Case { const char* tag; bool gone; };
    for (const Case c : {Case{"Vegetation", true}, Case{"Obstacle", false}, Case{"Untagged", false}}) {
        engine::GameObject* other = engine::GameObject::Create("other");
        other->tag = c.tag;
        engine::Handle<engine::GameObject> h(other);
        engine::Collision hit;
        hit.gameObject = other;
        rc->OnCollisionEnter(hit);
        Frames(1);
        EXPECT_EQ(!h, c.gone) << c.tag;
    }
}

// Plants beside a bend or with a canopy over the road are cleared along the segment's curve,
// not only where the straight chord collider reaches; plants clear of the band and other
// objects stay.
TEST_F(RoadTest, BuildingASegmentClearsPlantsAlongItsCurve) {
    auto bend = std::make_shared<game::BezierPath>(
        std::vector<glm::vec3>{{0, 0, 0}, {30, 0, 0}, {40, 0, 10}, {40, 0, 40}});
    game::RoadCreator::path = bend;
    const glm::vec3 mid = bend->EvaluateSegment(0, 0.5f);
    const glm::vec3 chordMid(20.0f, 0.0f, 20.0f);
    const glm::vec3 outward = glm::normalize(mid - chordMid);
    struct Case { const char* what; glm::vec3 at; glm::vec3 box; const char* tag; bool gone; };
    const Case cases[] = {
        {"trunk on the bend, high over the road", mid + glm::vec3(0, 6, 0), {1, 1, 1}, "Vegetation", true},
        {"trunk just outside the bend", mid + outward * 1.5f, {1, 1, 1}, "Vegetation", true},
        {"canopy reaching over from 3.5 away", mid + outward * 3.5f, {6, 1, 6}, "Vegetation", true},
        {"small plant 8 away", mid + outward * 8.0f, {1, 1, 1}, "Vegetation", false},
        {"plant near the chord, off the curve", chordMid, {1, 1, 1}, "Vegetation", false},
        {"other object on the bend", mid, {1, 1, 1}, "Obstacle", false},
    };
    std::vector<engine::Handle<engine::GameObject>> objects;
    for (const Case& c : cases) {
        engine::GameObject* o = engine::GameObject::Create("plant");
        o->tag = c.tag;
        o->transform()->SetPosition(c.at);
        o->AddComponent<engine::BoxCollider>()->SetSize(c.box);
        objects.emplace_back(o);
    }
    BuildNow(0);
    Frames(1);
    EXPECT_EQ(game::RoadCorridor::SegmentCount(), 1);
    for (size_t k = 0; k < objects.size(); ++k) EXPECT_EQ(!objects[k], cases[k].gone) << cases[k].what;
}

// A plant placed in the frame its segment is built has not grown yet: the road clears it when
// its grown canopy would reach the band, and a grown plant of the same size there stays.
TEST_F(RoadTest, APlantNotYetGrownIsClearedForTheGrowthToCome) {
    game::RoadCreator::path = StraightPath({65.0f});
    // A canopy whose corners reach 2√2 from the trunk, standing at 1.1 times that from the
    // band: clear as it is, inside once grown by up to 1.2.
    const float distance = game::RoadCorridor::halfWidth + 1.1f * 2.0f * std::sqrt(2.0f);
    struct Case { bool grown; bool gone; };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        engine::GameObject* plant = engine::GameObject::Create("plant");
        plant->tag = "Vegetation";
        plant->transform()->SetPosition({20.0f, 0.0f, distance});
        plant->AddComponent<engine::BoxCollider>()->SetSize({4.0f, 1.0f, 4.0f});
        plant->AddComponent<game::Vegetation>();
        if (c.grown) {
            Frames(1);
            plant->transform()->SetLocalScale(glm::vec3(1.0f));
            ASSERT_TRUE(plant->GetComponent<game::Vegetation>()->grown);
        }
        engine::Handle<engine::GameObject> h(plant);
        BuildNow(0);
        Frames(1);
        EXPECT_EQ(!h, c.gone) << (c.grown ? "grown" : "placed this frame");
        rc->Clear();
        if (h) engine::Destroy(h.Get());
        Frames(1);
    }
}

// The band follows the live segments: every road vertex lies inside it, the oldest segment
// leaves with its road, and a reset empties it.
TEST_F(RoadTest, CorridorFollowsTheLiveSegments) {
    game::RoadCreator::path = StraightPath({65.0f, 65.0f, 65.0f});
    for (int seg = 0; seg < 3; ++seg) BuildNow(seg);
    ASSERT_EQ(game::RoadCorridor::SegmentCount(), 3);
    for (glm::vec3 v : rc->mesh.vertsPos) EXPECT_TRUE(game::RoadCorridor::Blocks(v, 0.0f)) << v.x;
    const glm::vec3 start = rc->mesh.vertsPos.front();
    EXPECT_FALSE(game::RoadCorridor::Blocks(start + glm::vec3(0, 0, 5), 0.0f));
    EXPECT_TRUE(game::RoadCorridor::Blocks(start + glm::vec3(0, 0, 5), 5.0f));
    rc->DeleteSegment();
    EXPECT_EQ(game::RoadCorridor::SegmentCount(), 2);
    EXPECT_FALSE(game::RoadCorridor::Blocks(start + glm::vec3(1, 0, 0), 0.0f));
    rc->Clear();
    EXPECT_EQ(game::RoadCorridor::SegmentCount(), 0);
}

TEST_F(RoadTest, CollidersAreWokenEveryHalfSecond) {
    game::RoadCreator::path = StraightPath({65.0f, 65.0f});
    BuildNow(0);
    rc->timeSleeping = 0.0f;
    Frames(29);
    EXPECT_GT(rc->timeSleeping, 0.45f);
    Frames(2);
    EXPECT_LT(rc->timeSleeping, 0.04f);
}

TEST(TrackModels, PillarAndRoadPieceShapes) {
    auto pillar = game::TrackModels::Pillar();
    EXPECT_NEAR(pillar->bounds().min().y, 0.0f, 1e-6f);
    EXPECT_NEAR(pillar->bounds().max().y, 18.0f, 1e-5f);
    auto piece = game::TrackModels::RoadPiece();
    const auto& b = piece->bounds();
    EXPECT_NEAR(b.min().x, -b.max().x, 1e-6f);
    EXPECT_NEAR(b.min().y, -b.max().y, 1e-6f);
    EXPECT_NEAR(b.min().z, -b.max().z, 1e-6f);
    EXPECT_TRUE(piece->HasUVs());
    // The driving surface faces up and lies below the rim top.
    bool surfaceUp = false;
    const auto& v = piece->vertices();
    const auto& n = piece->normals();
    for (size_t k = 0; k < v.size(); ++k)
        if (std::abs(v[k].x) < 0.9f && n[k].y > 0.99f && v[k].y < b.max().y - 0.1f) surfaceUp = true;
    EXPECT_TRUE(surfaceUp);
    for (const auto& mesh : {pillar, piece})
        for (uint32_t t : mesh->triangles()) ASSERT_LT(t, static_cast<uint32_t>(mesh->vertexCount()));
    const unsigned char rim[3] = {255, 80, 60};
    const engine::Bitmap tex = game::TrackModels::RoadTexture(64, rim);
    EXPECT_EQ(tex.GetPixel(63, 10), (glm::u8vec4{255, 80, 60, 255}));
}

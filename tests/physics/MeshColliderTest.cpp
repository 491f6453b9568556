// Triangle meshes as physics sees them: the height grid layout, its detection, and mesh
// colliders whose heightfield and triangle-tree forms agree with the drawn surface.
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Random.h"
#include "engine/core/TriangleMesh.h"

using namespace engine;

namespace {

// Builds height grids and triangle meshes with known numbers, then compares what they report with
// values worked out by hand and with downward rays. Bumpy supplies uneven heights in row-major
// order, columns running fastest, which is the order FromHeightGrid takes them in. The pure mesh
// tests need no engine; the others go through PhysicsTest and step the world after setting a mesh
// and before casting rays, because colliders join queries at a step. A mesh with its grid set
// stands for the heightfield form, and one holding only positions and indices for the triangle
// tree.
std::vector<float> Bumpy(int rows, int cols) {
    std::vector<float> h;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            h.push_back(2.0f * std::sin(0.7f * static_cast<float>(c)) * std::cos(0.45f * static_cast<float>(r)) +
                        0.3f * static_cast<float>((r * 7 + c * 3) % 5));
    return h;
}

// Rows advance toward negative z and columns toward positive x, so vertex r * cols + c lies at
// origin + (c * cell, height, -r * cell). Index 5 with four columns is row 1, column 1. A grid of
// 3 by 4 vertices has 2 by 3 cells with two triangles each, 12 in all.
TEST(TriangleMesh, HeightGridLayoutAndTriangulation) {
    auto mesh = TriangleMesh::FromHeightGrid(3, 4, 2.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {10, 0, 20});
    ASSERT_EQ(mesh->positions.size(), 12u);
    EXPECT_EQ(mesh->TriangleCount(), 2u * 3u * 2u);
    EXPECT_EQ(mesh->positions[5], glm::vec3(12, 5, 18));  // row 1, col 1: x + 2, z − 2
    // First cell: a = 0, b = 1, c = 4, d = 5 → (a, d, c), (a, b, d).
    std::vector<uint32_t> first(mesh->indices.begin(), mesh->indices.begin() + 6);
    EXPECT_EQ(first, (std::vector<uint32_t>{0, 5, 4, 0, 1, 5}));
    ASSERT_TRUE(mesh->grid.has_value());
    EXPECT_EQ(mesh->grid->rows, 3);
    EXPECT_EQ(mesh->grid->cols, 4);
}

// The expected heights tell the split along a–d from other interpolations. At the cell's centre
// this split gives 2, while bilinear blending would give 1 and a split along b–c would give 0. In
// triangle (a, b, d) the height is 4 * 0.25 = 1 at (0.75, -0.25), where bilinear would give 0.75.
TEST(TriangleMesh, GridHeightFollowsTheDiagonal) {
    // One cell: a (0,0) = 0, b (+x) = 0, c (−z) = 0, d = 4. The diagonal a–d carries the slope.
    auto mesh = TriangleMesh::FromHeightGrid(2, 2, 1.0f, {0, 0, 0, 4});
    EXPECT_FLOAT_EQ(mesh->GridHeightAt(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(mesh->GridHeightAt(1, -1), 4.0f);
    EXPECT_FLOAT_EQ(mesh->GridHeightAt(0.5f, -0.5f), 2.0f);   // on the diagonal
    EXPECT_FLOAT_EQ(mesh->GridHeightAt(0.75f, -0.25f), 1.0f);  // triangle (a, b, d)
    EXPECT_FLOAT_EQ(mesh->GridHeightAt(0.25f, -0.75f), 1.0f);  // triangle (a, d, c)
    // Outside the grid the height is NaN instead of a clamped edge value. The second point is
    // outside because the cell reaches from z 0 to z -1, so positive z lies before its first row.
    EXPECT_TRUE(std::isnan(mesh->GridHeightAt(1.5f, -0.5f)));
    EXPECT_TRUE(std::isnan(mesh->GridHeightAt(0.5f, 0.5f)));
    TriangleMesh plain;
    EXPECT_TRUE(std::isnan(plain.GridHeightAt(0, 0)));
}

TEST(TriangleMesh, DetectsGridsAndRejectsOtherMeshes) {
    auto grid = TriangleMesh::FromHeightGrid(5, 6, 0.5f, Bumpy(5, 6), {-3, 0, 7});
    // The copy gets only positions and indices, so all the grid data compared below has to be
    // recovered from the vertices and the triangle order.
    TriangleMesh copy;
    copy.positions = grid->positions;
    copy.indices = grid->indices;
    ASSERT_TRUE(copy.DetectHeightGrid());
    EXPECT_EQ(copy.grid->rows, 5);
    EXPECT_EQ(copy.grid->cols, 6);
    EXPECT_FLOAT_EQ(copy.grid->cellSize, 0.5f);
    EXPECT_EQ(copy.grid->heights, grid->grid->heights);
    EXPECT_FLOAT_EQ(copy.grid->origin.x, -3.0f);
    EXPECT_FLOAT_EQ(copy.grid->origin.z, 7.0f);

    // Starts from a copy whose grid is already set, so the check after the failed detection also
    // shows that an old grid is cleared and not left describing other triangles.
    TriangleMesh flipped = copy;
    std::swap(flipped.indices[1], flipped.indices[2]);  // other winding in one cell
    EXPECT_FALSE(flipped.DetectHeightGrid());
    EXPECT_FALSE(flipped.grid.has_value());
    TriangleMesh moved = copy;
    // Vertex 7 is row 1, column 1 in a grid six columns wide; shifting it by a fifth of a cell
    // breaks the even spacing.
    moved.positions[7].x += 0.1f;
    EXPECT_FALSE(moved.DetectHeightGrid());
    TriangleMesh empty;
    EXPECT_FALSE(empty.DetectHeightGrid());
}

// The parameter picks the collider's form: true keeps the height grid, false uses the same
// triangles without it.
class TerrainRays : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// The heightfield must be the surface the player sees: rays land on the mesh's triangles.
TEST_P(TerrainRays, RaysLandOnTheDrawnSurface) {
    const bool asGrid = GetParam();
    auto mesh = TriangleMesh::FromHeightGrid(21, 17, 1.5f, Bumpy(21, 17), {-12, 0, 15});
    // Keeps the mesh with the grid, since GridHeightAt returns NaN on a mesh without one; the
    // expected heights therefore come from the same source in both forms.
    auto reference = mesh;
    if (!asGrid) {
        auto tris = std::make_shared<TriangleMesh>();
        tris->positions = mesh->positions;
        tris->indices = mesh->indices;
        mesh = tris;
    }
    GameObject* chunk = GameObject::Create("chunk");
    // An offset and a scale that differs between y and the other axes make the collider apply the
    // whole transform. The local x range -12 to 12 becomes 76 to 124 in the world.
    chunk->transform()->SetPosition({100, 5, -50});
    chunk->transform()->SetLocalScale({2, 1.5f, 2});
    chunk->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    Steps(1);
    // A fixed seed gives both forms the same 200 points on every run.
    Random::Seed(7);
    for (int i = 0; i < 200; ++i) {
        float x = Random::Range(-12.0f, -12.0f + 16 * 1.5f);
        float z = Random::Range(15.0f - 20 * 1.5f, 15.0f);
        float expected = reference->GridHeightAt(x, z);
        // The height is computed in mesh space and then carried into the world, so the ray's x and
        // z must come from the transformed point too.
        glm::vec3 world = chunk->transform()->TransformPoint({x, expected, z});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({world.x, 1000, world.z}, {0, -1, 0}, hit)) << x << ", " << z;
        EXPECT_NEAR(hit.point.y, world.y, 2e-3f) << x << ", " << z;
        EXPECT_GT(hit.normal.y, 0.0f);
        EXPECT_EQ(hit.gameObject(), chunk);
    }
    // World x 70 lies outside the chunk, whose edge is at 76.
    EXPECT_FALSE(Physics::Raycast({100 - 30, 1000, -50}, {0, -1, 0})) << "beside the chunk";
}

INSTANTIATE_TEST_SUITE_P(Physics, TerrainRays, ::testing::Values(true, false));

TEST_F(PhysicsTest, MeshCollidersShareOneBuildAndRebuildAfterChange) {
    auto mesh = TriangleMesh::FromHeightGrid(3, 3, 1.0f, std::vector<float>(9, 0.0f));
    mesh->grid.reset();  // force the triangle tree
    GameObject* a = GameObject::Create("a");
    a->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    GameObject* b = GameObject::Create("b");
    b->transform()->SetPosition({10, 0, 0});
    b->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    Steps(1);
    // Kept for comparison after the edit, when the mesh must hold a different build.
    auto cache = mesh->physicsCache;
    ASSERT_TRUE(cache);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, -1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    // Writing to positions directly is followed by Changed() and a step; only then are the rays
    // expected to meet the new height. Both colliders must follow, though neither had its mesh set
    // again.
    for (auto& p : mesh->positions) p.y = 3.0f;
    mesh->Changed();
    Steps(1);
    EXPECT_NE(mesh->physicsCache, cache);
    ASSERT_TRUE(Physics::Raycast({11, 10, -1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({1, 10, -1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, BadOrMissingMeshLeavesTheColliderEmpty) {
    auto bad = std::make_shared<TriangleMesh>();
    bad->positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Index 7 points past the three vertices. The ray below goes through the area those vertices
    // span, so it would hit if the triangle were built from them.
    bad->indices = {0, 1, 7};
    GameObject* go = GameObject::Create("bad");
    go->AddComponent<MeshCollider>()->SetSharedMesh(bad);
    GameObject::Create("none")->AddComponent<MeshCollider>();
    Steps(2);
    EXPECT_FALSE(Physics::Raycast({0.2f, 10, 0.2f}, {0, -1, 0}));
}

TEST_F(PhysicsTest, BallLandsOnHeightfieldTerrain) {
    // The flat grid covers x and z from -5 to 5 at height 2, so a ball of radius 0.25 comes to
    // rest with its centre at 2.25. Exactly one enter callback means that settling does not report
    // the contact again.
    auto mesh = TriangleMesh::FromHeightGrid(11, 11, 1.0f, std::vector<float>(121, 2.0f), {-5, 0, 5});
    GameObject* chunk = GameObject::Create("chunk");
    chunk->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    GameObject* ball = Ball("ball", {0, 4, 0}, 0.25f, 0, true);
    Steps(100);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "chunk"), 1);
    EXPECT_NEAR(ball->transform()->position().y, 2.25f, 0.02f);
}

}  // namespace

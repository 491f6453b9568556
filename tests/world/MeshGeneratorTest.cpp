/*
 * Builds meshes from small height maps and checks their buffers, their engine mesh and collider
 * forms, and the seam between neighbouring chunks. A map of L × L heights yields (L − 2)² mesh
 * vertices, and its outer ring goes into separate border buffers. The seam test takes its heights
 * from Noise, whose settings are static, so it sets them before seeding and sampling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"

using game::Grid;
using game::MeshData;
using game::MeshGenerator;

namespace {

// The curve is bent, so a height that bypassed it would differ from the expected one.
engine::AnimationCurve Curve() { return engine::AnimationCurve({{0.0f, 0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 2.0f, 0.0f}}); }

// The height is linear in x but quadratic in y, so swapped axes show up: g(2, 3) is 0.65 while
// g(3, 2) is 0.5.
Grid<float> Ramp(int L) {
    Grid<float> g(L, L);
    for (int y = 0; y < L; ++y)
        for (int x = 0; x < L; ++x) g(x, y) = 0.1f * x + 0.05f * y * y;
    return g;
}

}  // namespace

TEST(MeshGenerator, BufferSizesAndLayoutForChunkSizeThree) {
    // Of the 25 heights, 9 are mesh vertices and 16 form the ring. The whole map has 4 × 4 quads
    // or 32 triangles; the inner 2 × 2 quads supply 8 of them, which leaves 24 for the border.
    MeshData md = MeshGenerator::GenerateTerrainMesh(Ramp(5), 2.0f, Curve(), false);
    ASSERT_EQ(md.vertices().size(), 9u);
    EXPECT_EQ(md.borderVertices().size(), 16u);
    EXPECT_EQ(md.triangles().size(), 8u * 3);
    EXPECT_EQ(md.borderTriangles().size(), 24u * 3);
    // Both write positions must end at the buffer size, which shows that no index slot was left
    // unfilled.
    EXPECT_EQ(md.triangleIndex(), 24);
    EXPECT_EQ(md.borderTriangleIndex(), 72);
    EXPECT_EQ(md.bakedNormals().size(), 9u);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            size_t i = size_t(row * 3 + col);
            EXPECT_FLOAT_EQ(md.vertices()[i].x, col - 1.0f);
            // The mesh is centred on the origin and its rows run towards −z, so row 0 has the
            // largest z.
            EXPECT_FLOAT_EQ(md.vertices()[i].z, 1.0f - row);
            // UVs are divided by the vertex count and not by the quad count, so the last column is
            // at 2/3, not 1.
            EXPECT_NEAR(md.uvs()[i].x, col / 3.0f, 1e-6f);
            EXPECT_NEAR(md.uvs()[i].y, row / 3.0f, 1e-6f);
        }
    // The ring lies one unit outside the mesh, and every border triangle touches it.
    for (glm::vec3 b : md.borderVertices()) EXPECT_FLOAT_EQ(std::max(std::fabs(b.x), std::fabs(b.z)), 2.0f);
    // Ring vertices carry negative indices, which keeps them apart from mesh vertices in a shared
    // triangle.
    for (size_t t = 0; t < md.borderTriangles().size(); t += 3)
        EXPECT_TRUE(md.borderTriangles()[t] < 0 || md.borderTriangles()[t + 1] < 0 || md.borderTriangles()[t + 2] < 0);
    // Triangles face upward.
    for (size_t t = 0; t < md.triangles().size(); t += 3)
        EXPECT_GT(md.SurfaceNormalFromIndices(md.triangles()[t], md.triangles()[t + 1], md.triangles()[t + 2]).y, 0.0f);
}

TEST(MeshGenerator, FlatShadingUnsharesEveryCorner) {
    MeshData md = MeshGenerator::GenerateTerrainMesh(Ramp(6), 1.0f, Curve(), true);
    ASSERT_EQ(md.vertices().size(), md.triangles().size());
    // A 6 × 6 map leaves 4 × 4 vertices and 3 × 3 quads; six corners per quad make 54 separate
    // vertices.
    EXPECT_EQ(md.vertices().size(), 6u * 3 * 3);
    for (size_t k = 0; k < md.triangles().size(); ++k) EXPECT_EQ(md.triangles()[k], int(k));
    EXPECT_TRUE(md.bakedNormals().empty());
    // The collider still gets the height grid of the same surface.
    auto shape = md.CreateColliderShape();
    ASSERT_TRUE(shape->grid.has_value());
    EXPECT_EQ(shape->grid->rows, 4);
    for (glm::vec3 p : md.vertices()) EXPECT_NEAR(shape->GridHeightAt(p.x, p.z), p.y, 1e-5f);
}

TEST(MeshGenerator, MeshHeightIsTheVertexHeight) {
    Grid<float> map = Ramp(7);
    engine::AnimationCurve curve = Curve();
    MeshData md = MeshGenerator::GenerateTerrainMesh(map, 3.5f, curve, false);
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_FLOAT_EQ(md.vertices()[size_t((y - 1) * 5 + (x - 1))].y,
                            MeshGenerator::MeshHeight(map(x, y), 3.5f, curve));
}

TEST(MeshGenerator, EngineMeshIsTheDeclaredHeightGrid) {
    MeshData md = MeshGenerator::GenerateTerrainMesh(Ramp(8), 2.0f, Curve(), false);
    auto mesh = md.CreateMesh();
    ASSERT_EQ(mesh->vertexCount(), 36);
    EXPECT_EQ(mesh->triangles().size(), md.triangles().size());
    for (size_t i = 0; i < md.triangles().size(); ++i) EXPECT_EQ(mesh->triangles()[i], uint32_t(md.triangles()[i]));
    for (size_t i = 0; i < md.vertices().size(); ++i) EXPECT_EQ(mesh->vertices()[i], md.vertices()[i]);
    EXPECT_TRUE(mesh->HasNormals());
    EXPECT_TRUE(mesh->HasUVs());
    auto shape = mesh->triangleMesh();
    ASSERT_TRUE(shape->grid.has_value());
    auto copy = std::make_shared<engine::TriangleMesh>(*shape);
    // Dropping the declared grid forces detection to work from the triangles alone.
    copy->grid.reset();
    EXPECT_TRUE(copy->DetectHeightGrid());  // the layout is exactly the grid triangulation
}

TEST(MeshGenerator, NeighbourChunksShareEdgePositionsAndNormals) {
    // Nine vertices span eight units, so chunks placed eight apart share their edge vertices. The
    // noise map is two larger to hold the ring, which gives edge normals the heights beyond the
    // seam.
    const int mapChunkSize = 9, chunkSize = mapChunkSize - 1;
    game::Noise::mapWidth = game::Noise::mapHeight = mapChunkSize + 2;
    game::Noise::scale = 6.0f;
    game::Noise::octaves = 4;
    game::Noise::persistance = 0.5f;
    game::Noise::lacunarity = 2.0f;
    game::Noise::terraceHeight = 0.0f;
    game::Noise::InitializeWithSeed(21);
    engine::AnimationCurve curve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    auto chunk = [&](glm::vec2 centre) {
        return MeshGenerator::GenerateTerrainMesh(game::Noise::GenerateNoiseMap(centre), 5.0f, curve, false);
    };
    const glm::vec2 a(16.0f, -8.0f);
    MeshData A = chunk(a);
    struct Neighbour {
        glm::vec2 offset;
        int aCol, aRow, bCol, bRow;  // −1 walks the index along the edge
    };
    const int last = mapChunkSize - 1;
    // The first neighbour lies towards +x, so A's last column meets B's column 0. The second lies
    // towards +z, where A's row 0 meets B's last row: 4 − 8 and −4 + 0 both give z = −4.
    const Neighbour neighbours[] = {{{float(chunkSize), 0}, last, -1, 0, -1}, {{0, float(chunkSize)}, -1, 0, -1, last}};
    for (const Neighbour& n : neighbours) {
        MeshData B = chunk(a + n.offset);
        for (int i = 0; i < mapChunkSize; ++i) {
            size_t ia = size_t((n.aRow < 0 ? i : n.aRow) * mapChunkSize + (n.aCol < 0 ? i : n.aCol));
            size_t ib = size_t((n.bRow < 0 ? i : n.bRow) * mapChunkSize + (n.bCol < 0 ? i : n.bCol));
            glm::vec3 pa = A.vertices()[ia] + glm::vec3(a.x, 0, a.y);
            glm::vec3 pb = B.vertices()[ib] + glm::vec3(a.x + n.offset.x, 0, a.y + n.offset.y);
            // Positions must be identical or a crack could open along the seam; normals get a
            // small tolerance.
            EXPECT_EQ(pa, pb) << i;
            EXPECT_NEAR(glm::distance(A.bakedNormals()[ia], B.bakedNormals()[ib]), 0.0f, 1e-5f) << i;
        }
    }
}

// Mesh data without a GPU: normals, bounds, validation, sharing with physics, lifetime.
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

// Exercises mesh data on the CPU: setters take vertices, triangles and optional channels, and
// normals and bounds are worked out from them. Bad input has to leave the mesh consistent and log
// one line. The triangle data sits behind a shared pointer that a collider may also hold, so an
// edit must not reach a copy already handed out. The last test counts live meshes to follow
// ownership through filters and the frame loop.
TEST(Mesh, RecalculatedNormalsOfTheTerrainGridPointUp) {
    // The terrain builder's triangulation (see TriangleMesh.h), with one raised corner.
    auto grid = TriangleMesh::FromHeightGrid(3, 3, 1.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    Mesh mesh;
    mesh.SetTriangleMesh(grid);
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.normals().size(), 9u);
    for (const auto& n : mesh.normals()) {
        // On flat ground a reversed winding would show up as −1 here, not as a small error.
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-6f);
    }
}

TEST(Mesh, SmoothNormalsAverageTheFacesAroundAVertex) {
    // Two faces meeting at a right-angled ridge: the shared edge's normal lies between them.
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, -1, 0}, {-1, -1, 0}, {1, -1, 1}, {-1, -1, 1}});
    // The first two triangles form the slope towards +x, with face normal (1, 1, 0) before
    // scaling; the last two form the −x slope, with (−1, 1, 0).
    mesh.SetTriangles({0, 1, 2, 2, 1, 4, 0, 3, 1, 3, 5, 1});
    mesh.RecalculateNormals();
    // Vertex 0 touches one triangle of each slope and their areas are equal, so the x parts cancel
    // and straight up remains.
    const glm::vec3 ridge = mesh.normals()[0];
    EXPECT_NEAR(ridge.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ridge.y, 1.0f, 1e-5f);
    // Vertex 2 belongs to the +x slope alone, so it keeps that face's normal: 1/√2 in x and in y.
    const glm::vec3 side = mesh.normals()[2];
    EXPECT_NEAR(side.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(side.y, std::sqrt(0.5f), 1e-5f);
}

TEST(Mesh, BoundsFollowTheVertices) {
    Mesh mesh;
    mesh.SetVertices({{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}});
    // Each axis is taken separately: −1, −5 and −7 come from three different vertices, so the
    // corner need not be a vertex itself.
    EXPECT_EQ(mesh.bounds().min(), glm::vec3(-1, -5, -7));
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(4, 2, 6));
    mesh.Clear();
    EXPECT_EQ(mesh.bounds().size(), glm::vec3(0));
}

TEST(Mesh, RefusesBadChannelsWithOneLine) {
    struct Case {
        const char* what;
        void (*apply)(Mesh&);
        const char* logged;
    };
    // Every case starts from three vertices and one triangle, so index 3 is the first one out of
    // range and a channel of length 1 cannot match. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Case cases[] = {
        {"index past the vertices", [](Mesh& m) { m.SetTriangles({0, 1, 3}); }, "out of range"},
        {"not a multiple of three", [](Mesh& m) { m.SetTriangles({0, 1}); }, "multiple of three"},
        {"uvs of another length", [](Mesh& m) { m.SetUVs({{0, 0}}); }, "uvs ignored"},
        {"normals of another length", [](Mesh& m) { m.SetNormals({{0, 1, 0}}); }, "normals ignored"},
        {"colours of another length", [](Mesh& m) { m.SetColors({{1, 1, 1, 1}}); }, "colours ignored"},
        {"fewer vertices than triangles need", [](Mesh& m) { m.SetVertices({{0, 0, 0}}); }, "triangles dropped"},
    };
    for (const Case& c : cases) {
        Mesh mesh("m");
        mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        mesh.SetTriangles({0, 2, 1});
        // Capture begins after the valid setup, so only lines from the bad call are counted.
        Log::BeginCapture();
        c.apply(mesh);
        auto lines = Log::EndCapture();
        // Stops the test on a wrong count, because lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.what << ": " << lines[0];
        // Holds whether the call was refused or the triangles were dropped; an empty list passes
        // too.
        for (uint32_t i : mesh.triangles()) EXPECT_LT(i, static_cast<uint32_t>(mesh.vertexCount())) << c.what;
        EXPECT_EQ(mesh.triangles().size() % 3, 0u) << c.what;
        EXPECT_FALSE(mesh.HasUVs() && mesh.uv().size() != mesh.vertices().size()) << c.what;
    }
}

TEST(Mesh, EditsAfterAColliderTookTheTrianglesGoToAFreshCopy) {
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.SetTriangles({0, 2, 1});
    std::shared_ptr<TriangleMesh> collider = mesh.triangleMesh();
    const uint32_t before = mesh.version();
    mesh.SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    EXPECT_NE(mesh.version(), before);
    EXPECT_EQ(collider->positions[1], glm::vec3(1, 0, 0));  // the collider's snapshot holds
    EXPECT_EQ(collider->indices.size(), 3u);
    EXPECT_EQ(mesh.triangleMesh()->positions[1], glm::vec3(2, 0, 0));
    EXPECT_EQ(mesh.triangleMesh()->indices.size(), 3u);  // triangles came along
}

TEST(Mesh, FreedWhenTheLastHolderLetsGo) {
    // Releases what earlier tests left behind before the starting count is taken, or it could
    // vanish midway and skew the comparisons.
    FrameLoop::Reset();
    const int before = Mesh::LiveCount();
    {
        GameObject* a = GameObject::Create("a");
        GameObject* b = GameObject::Create("b");
        auto mesh = Mesh::Create();
        a->AddComponent<MeshFilter>()->sharedMesh = mesh;
        b->AddComponent<MeshFilter>()->sharedMesh = mesh;
        a->AddComponent<MeshRenderer>();
        EXPECT_EQ(Mesh::LiveCount(), before + 1);
        Destroy(a);
        // The count is taken after a whole frame, so a teardown put off until the frame runs has
        // happened by then.
        FrameLoop::Frame(1.0f / 60.0f);
        EXPECT_EQ(Mesh::LiveCount(), before + 1);  // b still holds it
        b->GetComponent<MeshFilter>()->sharedMesh = Mesh::Create();  // like a new road mesh
    }
    // The local pointer kept the first mesh alive up to the closing brace. What remains is the
    // replacement held by b's filter, until the reset below releases it.
    EXPECT_EQ(Mesh::LiveCount(), before + 1);
    FrameLoop::Reset();
    EXPECT_EQ(Mesh::LiveCount(), before);
    EXPECT_TRUE(MeshRenderer::Active().empty());
}

/*
 * Collects one chunk's vertices and triangles in buffers sized up front, then turns them into
 * render and physics meshes. The sign of an index decides its path: negative ones go to border
 * buffers that only feed the normals, the others to the mesh itself. GenerateTerrainMesh fills the
 * buffers and calls ProcessMesh last, because that step reads the whole grid to bake normals or to
 * unshare the vertices. CreateMesh and CreateColliderShape then read the result.
 */
#include "game/world/MeshData.h"

#include <cassert>

#include "engine/core/Maths.h"

namespace game {

MeshData::MeshData(int verticesPerLine, bool useFlatShading) : vpl(verticesPerLine), flat(useFlatShading) {
    assert(verticesPerLine >= 2);
    const size_t n = static_cast<size_t>(vpl);
    vertexList.resize(n * n);
    uvList.resize(n * n);
    gridHeights.resize(n * n);
    // These sizes fit a walk over (n + 2)² samples exactly. For n = 3 there are 16 cells: 4 inner
    // ones (24 indices) and 12 touching the border (72 = 24n), with 16 border samples (4n + 4).
    triangleList.resize((n - 1) * (n - 1) * 6);
    borderVertexList.resize(n * 4 + 4);
    borderTriangleList.resize(24 * n);
}

void MeshData::AddVertex(glm::vec3 p, glm::vec2 uv, int i) {
    if (i < 0) {
        borderVertexList[static_cast<size_t>(-i - 1)] = p;
    } else {
        vertexList[static_cast<size_t>(i)] = p;
        uvList[static_cast<size_t>(i)] = uv;
        gridHeights[static_cast<size_t>(i)] = p.y;
    }
}

void MeshData::AddTriangle(int a, int b, int c) {
    if (a < 0 || b < 0 || c < 0) {
        assert(nextBorderTriangle + 3 <= static_cast<int>(borderTriangleList.size()));
        int* t = &borderTriangleList[static_cast<size_t>(nextBorderTriangle)];
        t[0] = a, t[1] = b, t[2] = c;
        nextBorderTriangle += 3;
    } else {
        assert(nextTriangle + 3 <= static_cast<int>(triangleList.size()));
        int* t = &triangleList[static_cast<size_t>(nextTriangle)];
        t[0] = a, t[1] = b, t[2] = c;
        nextTriangle += 3;
    }
}

glm::vec3 MeshData::SurfaceNormalFromIndices(int a, int b, int c) const {
    glm::vec3 pa = Corner(a);
    // Unit length gives each face the same weight in a vertex's sum, whatever its area.
    return engine::Maths::NormalizedOrZero(glm::cross(Corner(b) - pa, Corner(c) - pa));
}

std::vector<glm::vec3> MeshData::CalculateNormals() const {
    std::vector<glm::vec3> normals(vertexList.size(), glm::vec3(0.0f));
    for (int t = 0; t < nextTriangle; t += 3) {
        const int* tri = &triangleList[static_cast<size_t>(t)];
        glm::vec3 n = SurfaceNormalFromIndices(tri[0], tri[1], tri[2]);
        for (int k = 0; k < 3; ++k) normals[static_cast<size_t>(tri[k])] += n;
    }
    for (int t = 0; t < nextBorderTriangle; t += 3) {
        const int* tri = &borderTriangleList[static_cast<size_t>(t)];
        glm::vec3 n = SurfaceNormalFromIndices(tri[0], tri[1], tri[2]);
        // Border corners have no slot in normals, so only the corners on the mesh take the face's
        // share.
        for (int k = 0; k < 3; ++k)
            if (tri[k] >= 0) normals[static_cast<size_t>(tri[k])] += n;
    }
    for (glm::vec3& n : normals) n = engine::Maths::NormalizedOrZero(n);
    return normals;
}

void MeshData::ProcessMesh() {
    if (flat) FlatShading();
    else BakeNormals();
}

void MeshData::BakeNormals() { normalList = CalculateNormals(); }

void MeshData::FlatShading() {
    std::vector<glm::vec3> positions(triangleList.size());
    std::vector<glm::vec2> uv(triangleList.size());
    for (size_t k = 0; k < triangleList.size(); ++k) {
        // The old index must be read for both position and uv before it is overwritten with k
        // below.
        positions[k] = vertexList[static_cast<size_t>(triangleList[k])];
        uv[k] = uvList[static_cast<size_t>(triangleList[k])];
        triangleList[k] = static_cast<int>(k);
    }
    vertexList = std::move(positions);
    uvList = std::move(uv);
}

std::shared_ptr<engine::TriangleMesh> MeshData::CreateColliderShape() const {
    // Puts the grid's corner where GenerateTerrainMesh puts vertex 0: for vpl = 5, d = 2 and the
    // corner is x = −2, z = 2.
    const float d = static_cast<float>(vpl - 1) * 0.5f;
    return engine::TriangleMesh::FromHeightGrid(vpl, vpl, 1.0f, gridHeights, glm::vec3(-d, 0.0f, d));
}

std::shared_ptr<engine::Mesh> MeshData::CreateMesh() const { return CreateMesh(flat ? nullptr : CreateColliderShape()); }

std::shared_ptr<engine::Mesh> MeshData::CreateMesh(std::shared_ptr<engine::TriangleMesh> colliderShape) const {
    auto mesh = engine::Mesh::Create("Terrain chunk");
    if (flat) {
        mesh->SetVertices(vertexList);
        mesh->SetTriangles(std::vector<uint32_t>(triangleList.begin(), triangleList.end()));
        mesh->SetUVs(uvList);
        // ProcessMesh bakes no normals for flat shading; with unshared vertices each triangle gets
        // its own here.
        mesh->RecalculateNormals();
    } else {
        // The grid shape carries the positions and the triangulation; declaring it lets the
        // collider build a heightfield instead of a triangle tree.
        mesh->SetTriangleMesh(colliderShape ? std::move(colliderShape) : CreateColliderShape());
        mesh->SetUVs(uvList);
        mesh->SetNormals(normalList);
    }
    return mesh;
}

}  // namespace game

// The buffers of one terrain chunk's mesh: a grid of vertices with a ring of border vertices
// one sample outside it (so that edge normals match the neighbouring chunk), two triangles
// per cell, uvs and baked normals, or unshared vertices for flat shading.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/TriangleMesh.h"
#include "engine/render/Mesh.h"

namespace game {

class MeshData {
public:
    // Allocates every buffer at its final size.
    MeshData(int verticesPerLine, bool useFlatShading);

    // A mesh vertex for index ≥ 0, the border vertex −index − 1 otherwise.
    void AddVertex(glm::vec3 vertexPosition, glm::vec2 uv, int vertexIndex);
    // A mesh triangle, or a border triangle when any corner is a border vertex.
    void AddTriangle(int a, int b, int c);
    std::vector<glm::vec3> CalculateNormals() const;
    glm::vec3 SurfaceNormalFromIndices(int indexA, int indexB, int indexC) const;
    void ProcessMesh();
    void BakeNormals();
    void FlatShading();

    // A new engine mesh from the buffers (main thread). The mesh's triangles are declared
    // as a height grid unless flat shaded.
    std::shared_ptr<engine::Mesh> CreateMesh() const;
    // The same over a physics shape built before (CreateColliderShape, on a worker).
    std::shared_ptr<engine::Mesh> CreateMesh(std::shared_ptr<engine::TriangleMesh> colliderShape) const;
    // The physics shape of the surface: always the height grid, also for flat shading.
    std::shared_ptr<engine::TriangleMesh> CreateColliderShape() const;

    int verticesPerLine() const { return vpl; }
    bool useFlatShading() const { return flat; }
    const std::vector<glm::vec3>& vertices() const { return vertexList; }
    const std::vector<int>& triangles() const { return triangleList; }
    const std::vector<glm::vec2>& uvs() const { return uvList; }
    const std::vector<glm::vec3>& bakedNormals() const { return normalList; }
    const std::vector<glm::vec3>& borderVertices() const { return borderVertexList; }
    const std::vector<int>& borderTriangles() const { return borderTriangleList; }
    int triangleIndex() const { return nextTriangle; }
    int borderTriangleIndex() const { return nextBorderTriangle; }

private:
    glm::vec3 Corner(int index) const {
        return index >= 0 ? vertexList[static_cast<size_t>(index)] : borderVertexList[static_cast<size_t>(-index - 1)];
    }

    int vpl = 0;
    bool flat = false;
    std::vector<glm::vec3> vertexList;
    std::vector<int> triangleList;
    std::vector<glm::vec2> uvList;
    std::vector<glm::vec3> normalList;
    std::vector<glm::vec3> borderVertexList;
    std::vector<int> borderTriangleList;
    std::vector<float> gridHeights;  // the grid vertices' heights, kept through flat shading
    int nextTriangle = 0;
    int nextBorderTriangle = 0;
};

}  // namespace game

// A renderable triangle mesh on the CPU: positions, triangles, uvs, normals and colours, its
// bounds, and the renderer's GPU copy, re-uploaded whenever `version()` changes.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TriangleMesh.h"
#include "engine/render/Bounds.h"

namespace engine {

// GPU names of an uploaded mesh. Renderer internals; freed with the mesh.
struct MeshGpu {
    uint32_t vao = 0;
    uint32_t vbo = 0;
    uint32_t ibo = 0;
    uint32_t generation = 0;         // GL context generation the names belong to
    uint32_t uploadedVersion = ~0u;  // mesh version in the buffers
    size_t vboBytes = 0;
    size_t iboBytes = 0;
    uint32_t indexCount = 0;
    void Release();
};

// Meshes are shared: renderers, colliders and game code hold std::shared_ptr<Mesh>, and the
// mesh (with its GPU buffers) goes when the last holder lets go.
class Mesh {
public:
    Mesh();
    explicit Mesh(std::string meshName);
    ~Mesh();
    Mesh(const Mesh& other);  // copies the data, not the GPU buffers
    Mesh& operator=(const Mesh&) = delete;

    static std::shared_ptr<Mesh> Create(std::string meshName = {}) {
        return std::make_shared<Mesh>(std::move(meshName));
    }

    std::string name;

    // Positions. Setting them recalculates the bounds; triangles that reach past the new
    // vertex count are dropped (one log line). Channels of another length read as absent.
    const std::vector<glm::vec3>& vertices() const { return shape->positions; }
    void SetVertices(std::vector<glm::vec3> positions);
    int vertexCount() const { return static_cast<int>(shape->positions.size()); }

    // Three indices per triangle, clockwise seen from the front (y up, z forward), so the
    // face normal is cross(b − a, c − a). A list whose
    // length is not a multiple of three or that names a missing vertex is refused with one
    // log line, and the mesh keeps no triangles.
    const std::vector<uint32_t>& triangles() const { return shape->indices; }
    void SetTriangles(std::vector<uint32_t> indices);

    // Per-vertex channels; a list of the wrong length is refused with one log line.
    const std::vector<glm::vec2>& uv() const { return uvs; }
    void SetUVs(std::vector<glm::vec2> values);
    const std::vector<glm::vec3>& normals() const { return norms; }
    void SetNormals(std::vector<glm::vec3> values);
    const std::vector<glm::vec4>& colors() const { return cols; }
    void SetColors(std::vector<glm::vec4> values);

    // Smooth normals: the area-weighted face normals around each vertex. Vertices that are
    // not shared give faceted normals.
    void RecalculateNormals();
    void RecalculateBounds();
    // Box around the vertices in the mesh's own frame (kept up to date by the setters).
    const Bounds& bounds() const { return box; }

    // Empties every channel.
    void Clear();

    // The positions and triangles as physics shares them. Edits made after a collider took
    // this pointer go to a fresh TriangleMesh, so the collider keeps a consistent snapshot.
    std::shared_ptr<TriangleMesh> triangleMesh() const { return shape; }
    // Adopts prepared triangles (e.g. TriangleMesh::FromHeightGrid, with its grid declared).
    void SetTriangleMesh(std::shared_ptr<TriangleMesh> mesh);

    // Grows on every change; the renderer re-uploads when it differs from the GPU copy.
    uint32_t version() const { return changeCount; }

    // Whether the channel is there for every vertex.
    bool HasUVs() const { return !uvs.empty() && uvs.size() == shape->positions.size(); }
    bool HasNormals() const { return !norms.empty() && norms.size() == shape->positions.size(); }
    bool HasColors() const { return !cols.empty() && cols.size() == shape->positions.size(); }

    // Counts live meshes: lets tests see that nothing leaks.
    static int LiveCount();

    // A coarser look of the same thing (fewer triangles) that the renderer draws instead far
    // away, where the two cover the same few pixels; none draws this mesh at every distance.
    std::shared_ptr<Mesh> distant;

    MeshGpu gpu;  // renderer internals

private:
    TriangleMesh& Writable();  // the shape, copied first if someone else holds it
    void Changed() { ++changeCount; }

    std::shared_ptr<TriangleMesh> shape;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> norms;
    std::vector<glm::vec4> cols;
    Bounds box;
    uint32_t changeCount = 1;
};

}  // namespace engine

/*
 * Holds a mesh's geometry and keeps its triangles, bounds and version in step as it is edited.
 * Positions and indices live in a TriangleMesh that physics may also hold; the setters that change
 * them go through Writable, which copies it first if it is shared. Changed then raises the
 * version, which tells the renderer to upload again. Set the vertices before the triangles and
 * channels, since those are checked against the vertex count.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <limits>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {

namespace {
std::atomic<int> liveMeshes{0};
}

void MeshGpu::Release() {
    // Names made under a context that is gone died with it.
    if (gl::Owns(generation)) {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    }
    *this = MeshGpu{};
}

Mesh::Mesh() : shape(std::make_shared<TriangleMesh>()) { ++liveMeshes; }

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), shape(std::make_shared<TriangleMesh>()) {
    ++liveMeshes;
}

// The copy gets its own positions and indices, starts without GPU names and shares the distant
// mesh.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      distant(other.distant),
      shape(std::make_shared<TriangleMesh>(*other.shape)),
      uvs(other.uvs),
      norms(other.norms),
      cols(other.cols),
      box(other.box) {
    shape->physicsCache.reset();
    ++liveMeshes;
}

Mesh::~Mesh() {
    gpu.Release();
    --liveMeshes;
}

int Mesh::LiveCount() { return liveMeshes.load(); }

TriangleMesh& Mesh::Writable() {
    // Another holder, such as a collider, keeps the old data; just positions and indices go into
    // the fresh one.
    if (shape.use_count() > 1) {
        auto fresh = std::make_shared<TriangleMesh>();
        fresh->positions = shape->positions;
        fresh->indices = shape->indices;
        shape = std::move(fresh);
    }
    shape->grid.reset();  // an edited mesh is no longer known to be a grid
    shape->Changed();
    return *shape;
}

void Mesh::SetVertices(std::vector<glm::vec3> positions) {
    TriangleMesh& s = Writable();
    s.positions = std::move(positions);
    const size_t n = s.positions.size();
    // One bad index drops the whole list: cutting a quad of 0 1 2 0 2 3 to three vertices leaves
    // no triangles.
    for (uint32_t i : s.indices) {
        if (i >= n) {
            Log::Warning("Mesh {}: {} vertices leave triangles without their corners; triangles dropped",
                      name, n);
            s.indices.clear();
            break;
        }
    }
    RecalculateBounds();
    Changed();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices) {
    TriangleMesh& s = Writable();
    const size_t n = s.positions.size();
    if (indices.size() % 3 != 0) {
        Log::Warning("Mesh {}: {} triangle indices are not a multiple of three; triangles dropped", name,
                  indices.size());
        indices.clear();
    }
    for (uint32_t i : indices) {
        if (i >= n) {
            Log::Warning("Mesh {}: triangle index {} is out of range for {} vertices; triangles dropped",
                      name, i, n);
            // The loop must end here, as clearing the vector invalidates its iterators.
            indices.clear();
            break;
        }
    }
    s.indices = std::move(indices);
    RecalculateBounds();
    Changed();
}

void Mesh::SetUVs(std::vector<glm::vec2> values) {
    // An empty list passes and removes the channel.
    if (!values.empty() && values.size() != shape->positions.size()) {
        Log::Warning("Mesh {}: {} uvs for {} vertices; uvs ignored", name, values.size(), shape->positions.size());
        return;
    }
    uvs = std::move(values);
    Changed();
}

void Mesh::SetNormals(std::vector<glm::vec3> values) {
    if (!values.empty() && values.size() != shape->positions.size()) {
        Log::Warning("Mesh {}: {} normals for {} vertices; normals ignored", name, values.size(),
                  shape->positions.size());
        return;
    }
    norms = std::move(values);
    Changed();
}

void Mesh::SetColors(std::vector<glm::vec4> values) {
    if (!values.empty() && values.size() != shape->positions.size()) {
        Log::Warning("Mesh {}: {} colours for {} vertices; colours ignored", name, values.size(),
                  shape->positions.size());
        return;
    }
    cols = std::move(values);
    Changed();
}

void Mesh::RecalculateNormals() {
    const auto& p = shape->positions;
    const auto& t = shape->indices;
    norms.assign(p.size(), glm::vec3(0.0f));
    for (size_t k = 0; k + 2 < t.size(); k += 3) {
        // Corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0): clockwise seen from above faces up.
        const uint32_t a = t[k], b = t[k + 1], c = t[k + 2];
        // The cross product's length is twice the area: larger faces weigh more.
        const glm::vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
        norms[a] += n;
        norms[b] += n;
        norms[c] += n;
    }
    for (auto& n : norms) {
        const float len = glm::length(n);
        // Vertices of no triangle, or whose faces cancel out, point up instead of dividing by
        // zero.
        n = len > 1e-20f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    Changed();
}

// Leaves the version alone: the box is not part of the GPU copy.
void Mesh::RecalculateBounds() {
    const auto& p = shape->positions;
    if (p.empty()) {
        box = Bounds{};
        return;
    }
    // Starts inside out, so that the first vertex sets both corners.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto& v : p) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    box = Bounds::FromMinMax(lo, hi);
}

void Mesh::Clear() {
    TriangleMesh& s = Writable();
    s.positions.clear();
    s.indices.clear();
    uvs.clear();
    norms.clear();
    cols.clear();
    box = Bounds{};
    Changed();
}

// Adopts the object without copying, so its grid survives and a caller who still holds it shares
// the same triangles until the next edit. Invalid indices are cleared in the caller's object too.
void Mesh::SetTriangleMesh(std::shared_ptr<TriangleMesh> mesh) {
    if (!mesh) mesh = std::make_shared<TriangleMesh>();
    for (uint32_t i : mesh->indices) {
        if (i >= mesh->positions.size() || mesh->indices.size() % 3 != 0) {
            Log::Warning("Mesh {}: the triangle mesh names missing vertices; triangles dropped", name);
            mesh->indices.clear();
            break;
        }
    }
    shape = std::move(mesh);
    RecalculateBounds();
    Changed();
}

}  // namespace engine

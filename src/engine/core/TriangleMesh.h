// A triangle mesh as physics sees it: positions and triangle indices, shared by shared_ptr
// between the renderer's mesh data and any number of MeshColliders. Plain data, no Bullet.
//
// Regular height grids (terrain chunks) should be declared with `grid` (or built with
// FromHeightGrid, or recognised with DetectHeightGrid): a MeshCollider over a grid uses a
// heightfield shape that costs microseconds to build, instead of a triangle tree (≈4 ms for
// 60 × 60 cells). The heightfield uses exactly this triangulation, which is the one of the
// game's terrain mesh builder:
//   vertex k = row × cols + col, at (origin.x + col × cellSize, heights[k], origin.z − row × cellSize)
//   (rows run towards −z); for the cell with corners a = (col, row), b = (col + 1, row),
//   c = (col, row + 1), d = (col + 1, row + 1) the two triangles are (a, d, c) and (a, b, d):
//   the diagonal joins a and d, i.e. the cell's (min x, max z) and (max x, min z) corners.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct TriangleMesh {
    struct HeightGrid {
        int rows = 0;  // vertices along −z
        int cols = 0;  // vertices along +x
        float cellSize = 1.0f;
        glm::vec3 origin{0.0f};      // x and z of vertex (row 0, col 0); origin.y is ignored
        std::vector<float> heights;  // rows × cols, row by row
    };

    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;  // three per triangle
    std::optional<HeightGrid> grid;

    // Builds positions and indices for a grid with the triangulation above and declares it.
    static std::shared_ptr<TriangleMesh> FromHeightGrid(int rows, int cols, float cellSize,
                                                        std::vector<float> heights,
                                                        glm::vec3 origin = glm::vec3(0.0f));
    // Recognises positions and indices laid out exactly as above (shared vertices, any cell size)
    // and fills `grid`. Returns whether they are.
    bool DetectHeightGrid(float tolerance = 1e-4f);
    // Surface height of the grid at world-of-mesh (x, z) with the triangulation above; NaN outside.
    float GridHeightAt(float x, float z) const;

    size_t TriangleCount() const { return indices.size() / 3; }

    // Physics' cache (the built triangle tree or heightfield data), shared by all colliders
    // of this mesh. Call Changed() after editing the mesh in place.
    void Changed() { physicsCache.reset(); }
    mutable std::shared_ptr<void> physicsCache;
};

}  // namespace engine

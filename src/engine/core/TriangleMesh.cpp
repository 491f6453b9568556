/*
 * Builds, recognises and samples regular height grids. FromHeightGrid() writes vertices and
 * triangles in a fixed order, and DetectHeightGrid() accepts a mesh only if it has that same
 * order, then records the grid. GridHeightAt() reads only the recorded grid and splits each cell
 * along the same diagonal, so its heights lie on the mesh's triangles. All three must change
 * together if the triangulation does.
 */
#include "engine/core/TriangleMesh.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace engine {

std::shared_ptr<TriangleMesh> TriangleMesh::FromHeightGrid(int rows, int cols, float cellSize,
                                                           std::vector<float> heights, glm::vec3 origin) {
    assert(rows >= 2 && cols >= 2 && cellSize > 0.0f);
    assert(heights.size() == static_cast<size_t>(rows) * static_cast<size_t>(cols));
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->positions.reserve(heights.size());
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            mesh->positions.emplace_back(origin.x + static_cast<float>(col) * cellSize,
                                         heights[static_cast<size_t>(row * cols + col)],
                                         origin.z - static_cast<float>(row) * cellSize);
    mesh->indices.reserve(static_cast<size_t>((rows - 1) * (cols - 1) * 6));
    for (int row = 0; row + 1 < rows; ++row)
        for (int col = 0; col + 1 < cols; ++col) {
            uint32_t a = static_cast<uint32_t>(row * cols + col);
            uint32_t b = a + 1;
            uint32_t c = a + static_cast<uint32_t>(cols);
            uint32_t d = c + 1;
            // With 3 columns, the first cell has a = 0, b = 1, c = 3, d = 4 and gives triangles
            // (0, 4, 3) and (0, 1, 4).
            mesh->indices.insert(mesh->indices.end(), {a, d, c, a, b, d});
        }
    // The heights are moved only here, after the vertex loop has read them.
    mesh->grid = HeightGrid{rows, cols, cellSize, glm::vec3(origin.x, 0.0f, origin.z), std::move(heights)};
    return mesh;
}

bool TriangleMesh::DetectHeightGrid(float tolerance) {
    // Cleared first, so a mesh that fails any check ends up with no grid.
    grid.reset();
    const size_t n = positions.size();
    if (n < 4 || indices.empty() || indices.size() % 6 != 0) return false;
    // The row length is where x first stops growing.
    size_t cols = 1;
    while (cols < n && positions[cols].x > positions[cols - 1].x) ++cols;
    if (cols < 2 || n % cols != 0) return false;
    const size_t rows = n / cols;
    // Each cell needs two triangles, so 12 vertices in rows of 4 must come with 2 × 3 × 6 = 36
    // indices.
    if (rows < 2 || indices.size() != (rows - 1) * (cols - 1) * 6) return false;
    const glm::vec3 origin = positions[0];
    const float cell = positions[1].x - origin.x;
    // Written as a negated comparison so that a NaN spacing is rejected as well.
    if (!(cell > tolerance)) return false;
    // The tolerance grows with cells larger than 1: a cell of 2 allows 2e-4 by default, while
    // smaller cells keep 1e-4.
    const float tol = tolerance * std::max(1.0f, cell);
    for (size_t row = 0; row < rows; ++row)
        for (size_t col = 0; col < cols; ++col) {
            const glm::vec3& p = positions[row * cols + col];
            if (std::abs(p.x - (origin.x + static_cast<float>(col) * cell)) > tol ||
                std::abs(p.z - (origin.z - static_cast<float>(row) * cell)) > tol || !std::isfinite(p.y))
                return false;
        }
    size_t k = 0;
    for (size_t row = 0; row + 1 < rows; ++row)
        for (size_t col = 0; col + 1 < cols; ++col, k += 6) {
            const uint32_t a = static_cast<uint32_t>(row * cols + col);
            const uint32_t b = a + 1, c = a + static_cast<uint32_t>(cols), d = c + 1;
            // Triangles must match in order and in starting corner; the same surface with its
            // indices rotated is not recognised.
            const uint32_t expected[6] = {a, d, c, a, b, d};
            for (int i = 0; i < 6; ++i)
                if (indices[k + static_cast<size_t>(i)] != expected[i]) return false;
        }
    HeightGrid g;
    g.rows = static_cast<int>(rows);
    g.cols = static_cast<int>(cols);
    g.cellSize = cell;
    g.origin = glm::vec3(origin.x, 0.0f, origin.z);
    g.heights.reserve(n);
    for (const glm::vec3& p : positions) g.heights.push_back(p.y);
    grid = std::move(g);
    return true;
}

float TriangleMesh::GridHeightAt(float x, float z) const {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (!grid || grid->rows < 2 || grid->cols < 2) return nan;
    const HeightGrid& g = *grid;
    const float fx = (x - g.origin.x) / g.cellSize;  // along columns
    const float fz = (g.origin.z - z) / g.cellSize;  // along rows
    const float maxCol = static_cast<float>(g.cols - 1), maxRow = static_cast<float>(g.rows - 1);
    // The outer edges count as inside. NaN coordinates fail the comparisons and return NaN.
    if (!(fx >= 0.0f && fz >= 0.0f && fx <= maxCol && fz <= maxRow)) return nan;
    // A point on the far edge belongs to the last cell: with 4 columns, fx = 3 gives col 2 and u =
    // 1, so col + 1 stays in range.
    const int col = std::min(static_cast<int>(fx), g.cols - 2);
    const int row = std::min(static_cast<int>(fz), g.rows - 2);
    const float u = fx - static_cast<float>(col);  // 0 at a, 1 at b
    const float v = fz - static_cast<float>(row);  // 0 at a, 1 at c
    auto h = [&](int r, int c) { return g.heights[static_cast<size_t>(r * g.cols + c)]; };
    const float ha = h(row, col), hb = h(row, col + 1), hc = h(row + 1, col), hd = h(row + 1, col + 1);
    // The diagonal a–d splits the cell: (a, b, d) where u ≥ v, (a, d, c) where v > u.
    if (u >= v) return ha + u * (hb - ha) + v * (hd - hb);
    // Both formulas agree on the diagonal, so the surface has no step there. For the other half,
    // heights a = 0, b = 2, d = 6 at u = 0.5, v = 0.25 give 0 + 1 + 1 = 2.
    return ha + v * (hc - ha) + u * (hd - hc);
}

}  // namespace engine

#include "game/world/PoissonDiscSampling.h"

#include <cassert>
#include <cmath>

#include "engine/core/Random.h"

namespace game {

namespace {

// Where a padded cell index along one axis falls: the neighbour's direction, its cell
// index and the shift of its local coordinates into ours.
struct Axis {
    int direction;
    int cell;
    float shift;
};

Axis PaddedAxis(int i, int cells, float regionSize) {
    if (i < 2) return {-1, cells + i - 2, -regionSize};
    if (i >= cells + 2) return {1, i - cells - 2, regionSize};
    return {0, i - 2, 0.0f};
}

// [0, 1): 32 random bits over 2³².
double UnitOpen(engine::Rng& rng) { return static_cast<double>(rng.NextUInt()) / 4294967296.0; }

constexpr double twoPi = 6.283185307179586;

// sin and cos at the 256 steps of the circle.
constexpr int kSteps = 256;
struct SinCosSteps {
    double sin[kSteps + 1], cos[kSteps + 1];
};
const SinCosSteps& Steps() {
    static const SinCosSteps steps = [] {
        SinCosSteps t{};
        for (int j = 0; j <= kSteps; ++j) {
            const long double a = 6.283185307179586476925286766559L * j / kSteps;
            t.sin[j] = static_cast<double>(std::sin(a));
            t.cos[j] = static_cast<double>(std::cos(a));
        }
        return t;
    }();
    return steps;
}

// The float of a double known to within `margin` of the library's value, when every value in
// that band rounds to the same float; otherwise NaN and the library decides.
inline float SureFloat(double value, double margin) {
    const float low = static_cast<float>(value - margin);
    return low == static_cast<float>(value + margin) ? low : NAN;
}

}  // namespace

// The nearest of 256 steps and short series about it come within about 10⁻¹⁵ of the library's
// double values, far inside the margin; the rare angle whose float rounding that margin could
// flip goes to the library.
glm::vec2 PoissonDiscSampling::Direction(uint32_t bits) {
    const double angle = static_cast<double>(bits) / 4294967296.0 * twoPi;
    const SinCosSteps& t = Steps();
    const uint32_t j = (bits + (1u << 23)) >> 24;  // nearest step; past the last it wraps to 0
    const int32_t rest = static_cast<int32_t>(bits - (j << 24));
    const double r = rest * (twoPi / 4294967296.0);  // |r| ≤ π / 256
    const double r2 = r * r;
    const double sinR = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120));
    const double cosR1 = r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720)));  // cos r − 1
    const double s = t.sin[j] + (t.sin[j] * cosR1 + t.cos[j] * sinR);
    const double c = t.cos[j] + (t.cos[j] * cosR1 - t.sin[j] * sinR);
    constexpr double margin = 0x1p-46;
    float x = SureFloat(s, margin), y = SureFloat(c, margin);
    if (std::isnan(x)) x = static_cast<float>(std::sin(angle));
    if (std::isnan(y)) y = static_cast<float>(std::cos(angle));
    return {x, y};
}

bool PoissonDiscSampling::IsValid(int cellX, int cellY, glm::vec2 candidate, glm::vec2 regionSize,
                                  float /*cellSize*/, float radius, const std::vector<glm::vec2>& points,
                                  const Grid<int>& grid) {
    if (!(candidate.x >= 0.0f && candidate.x <= regionSize.x && candidate.y >= 0.0f && candidate.y <= regionSize.y))
        return false;
    if (cellX < 2 || cellX >= grid.width - 2 || cellY < 2 || cellY >= grid.height - 2) return false;
    const float r2 = radius * radius;
    for (int x = cellX - 2; x <= cellX + 2; ++x)
        for (int y = cellY - 2; y <= cellY + 2; ++y) {
            int n = grid(x, y);
            if (n == 0) continue;
            glm::vec2 d = candidate - points[static_cast<size_t>(n - 1)];
            if (glm::dot(d, d) < r2) return false;
        }
    return true;
}

PoissonDiscSampling::GeneratedPoints PoissonDiscSampling::GeneratePoints(const NeighborGrids& neighborGrids,
                                                                          float radius, glm::vec2 regionSize,
                                                                          glm::vec2 centre, uint64_t seed, int k) {
    assert(radius > 0.0f);
    const float cellSize = radius / 1.4142135f;
    const int cellsX = static_cast<int>(regionSize.x / cellSize) + 1;
    const int cellsY = static_cast<int>(regionSize.y / cellSize) + 1;
    const size_t capacity = static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY);

    std::vector<glm::vec2> checkPoints;
    checkPoints.reserve(capacity + 4 * static_cast<size_t>(cellsX + cellsY + 4));
    Grid<int> padded(cellsX + 4, cellsY + 4);

    // Seed the two-cell margin with the edge samples of the neighbours that exist.
    for (int i = 0; i < padded.width; ++i) {
        Axis ax = PaddedAxis(i, cellsX, regionSize.x);
        for (int j = 0; j < padded.height; ++j) {
            Axis ay = PaddedAxis(j, cellsY, regionSize.y);
            if (ax.direction == 0 && ay.direction == 0) continue;
            auto it = neighborGrids.find(ChunkKey{ax.direction, ay.direction});
            if (it == neighborGrids.end() || !it->second) continue;
            const GeneratedPoints& other = *it->second;
            // A neighbour sampled over a region of another size has other cells: skip what lies outside.
            if (ax.cell < 0 || ax.cell >= other.grid.width || ay.cell < 0 || ay.cell >= other.grid.height) continue;
            int n = other.grid(ax.cell, ay.cell);
            if (n == 0 || n > static_cast<int>(other.points2D.size())) continue;
            checkPoints.push_back(other.points2D[static_cast<size_t>(n - 1)] + glm::vec2(ax.shift, ay.shift));
            padded(i, j) = static_cast<int>(checkPoints.size());
        }
    }

    GeneratedPoints result;
    result.grid = Grid<int>(cellsX, cellsY);
    result.points2D.reserve(capacity);
    std::vector<glm::vec2> spawnPoints;
    spawnPoints.reserve(capacity + 1);
    spawnPoints.push_back(regionSize * 0.5f);
    engine::Rng rng(seed);

    while (!spawnPoints.empty()) {
        int s = rng.Range(0, static_cast<int>(spawnPoints.size()));
        glm::vec2 c = spawnPoints[static_cast<size_t>(s)];
        bool accepted = false;
        for (int attempt = 0; attempt < k; ++attempt) {
            glm::vec2 direction = Direction(rng.NextUInt());
            float distance = radius + static_cast<float>(UnitOpen(rng)) * radius;
            glm::vec2 candidate = c + direction * distance;
            int cx = static_cast<int>(candidate.x / cellSize);
            int cy = static_cast<int>(candidate.y / cellSize);
            if (IsValid(cx + 2, cy + 2, candidate, regionSize, cellSize, radius, checkPoints, padded)) {
                spawnPoints.push_back(candidate);
                result.points2D.push_back(candidate);
                result.grid(cx, cy) = static_cast<int>(result.points2D.size());
                checkPoints.push_back(candidate);
                padded(cx + 2, cy + 2) = static_cast<int>(checkPoints.size());
                accepted = true;
                break;
            }
        }
        if (!accepted) {
            // Order of the spawn list does not matter to the draw: swap-remove keeps it O(1).
            spawnPoints[static_cast<size_t>(s)] = spawnPoints.back();
            spawnPoints.pop_back();
        }
    }

    result.points.reserve(result.points2D.size());
    for (glm::vec2 p : result.points2D)
        result.points.emplace_back(p.x + centre.x - regionSize.x * 0.5f, 0.0f, p.y + centre.y - regionSize.y * 0.5f);
    return result;
}

}  // namespace game

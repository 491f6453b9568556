// Poisson-disc sampling over one chunk's square: points no closer than a radius to each other
// or to the edge samples of already generated neighbouring chunks.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <vector>

#include "game/world/ChunkKey.h"
#include "game/world/Grid.h"

namespace game {

class PoissonDiscSampling {
public:
    struct GeneratedPoints {
        std::vector<glm::vec3> points;    // world samples on y = 0, in acceptance order
        std::vector<glm::vec2> points2D;  // the same, region-local, origin at the region's corner
        Grid<int> grid;                   // per cell of side radius / √2: 1 + index into points2D, or 0
    };
    // Neighbouring chunks' samples by direction (−1 … 1 on each axis) from the new chunk.
    using NeighborGrids = std::map<ChunkKey, std::shared_ptr<const GeneratedPoints>>;

    static constexpr int kDefaultSamplesBeforeRejection = 30;

    // `seed` seeds the sampler's own generator; callers draw it from the engine's stream.
    static GeneratedPoints GeneratePoints(const NeighborGrids& neighborGrids, float radius,
                                          glm::vec2 sampleRegionSize, glm::vec2 centre, uint64_t seed,
                                          int numSamplesBeforeRejection = kDefaultSamplesBeforeRejection);
    // A candidate's direction from 32 random bits: (float(sin a), float(cos a)) with the double
    // angle a = bits / 2³² × 2π, the same floats as the library's double functions give.
    static glm::vec2 Direction(uint32_t bits);
    static bool IsValid(int cellX, int cellY, glm::vec2 candidate, glm::vec2 regionSize, float cellSize,
                        float radius, const std::vector<glm::vec2>& points, const Grid<int>& grid);
};

}  // namespace game

#include "game/world/Noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Noise.h"
#include "engine/core/Random.h"

namespace game {

void Noise::Initialize() { InitializeWithSeed(engine::Random::Range(0, 1000)); }

void Noise::InitializeWithSeed(int chosenSeed) {
    halfWidth = static_cast<float>(mapWidth) * 0.5f;
    halfHeight = static_cast<float>(mapHeight) * 0.5f;
    seed = chosenSeed;
    engine::Rng rng(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
    octaveOffsets.assign(static_cast<size_t>(std::max(octaves, 0)), glm::vec2(0.0f));
    maxPossibleHeight = 0.0f;
    float amplitude = 1.0f;
    for (glm::vec2& o : octaveOffsets) {
        float x = static_cast<float>(rng.Range(-100000, 100000));
        float y = static_cast<float>(rng.Range(-100000, 100000));
        o = {x, y};
        maxPossibleHeight += amplitude;
        amplitude *= persistance;
    }
    if (scale <= 0.0f) scale = 0.0001f;
}

float Noise::UnnormalizedPos(glm::vec2 o, glm::vec2 c) {
    // The chunk's position is summed before the layer offset so that two chunks sampling
    // the same world point round it alike, and their shared edges match exactly.
    const float px = o.x + c.x;
    const float py = c.y - o.y;
    float sum = 0.0f, amplitude = 1.0f, frequency = 1.0f;
    for (const glm::vec2& layer : octaveOffsets) {
        const float k = frequency / scale;
        float sx = (layer.x + px) * k;
        float sy = (layer.y + py) * k;
        float n = engine::Noise::Perlin(sx, sy);
        sum += (2.0f * n - 1.0f) * amplitude;
        amplitude *= persistance;
        frequency *= lacunarity;
    }
    return sum;
}

float Noise::Normalize(float h) {
    float v = (h + 1.0f) / (2.0f * maxPossibleHeight);
    if (terraceHeight != 0.0f) v -= std::fmod(v, terraceHeight);
    return std::clamp(v, 0.0f, 2147483648.0f);
}

void Noise::GenerateNoiseMap(glm::vec2 offset, Grid<float>& grid) {
    if (grid.width != mapWidth || grid.height != mapHeight) grid = Grid<float>(mapWidth, mapHeight);
    if (mapWidth <= 0 || mapHeight <= 0) return;
    // Row by row with the engine's row evaluator: the same sums, step for step, as
    // UnnormalizedPos at every sample, so the maps match HeightAtPos to the last bit.
    // Rows are padded to whole groups of eight lanes; the padding's values are dropped.
    const size_t width = static_cast<size_t>(mapWidth);
    const size_t lanes = (width + 7) & ~size_t(7);
    std::vector<float> px(lanes), sample(lanes);
    for (size_t x = 0; x < lanes; ++x) px[x] = offset.x + (static_cast<float>(x) - halfWidth + 0.5f);
    for (int y = 0; y < mapHeight; ++y) {
        const float py = (static_cast<float>(y) - halfHeight + 0.5f) - offset.y;
        float* sum = &grid(0, y);
        std::fill(sum, sum + width, 0.0f);
        float amplitude = 1.0f, frequency = 1.0f;
        for (const glm::vec2& layer : octaveOffsets) {
            const float k = frequency / scale;
            const float sy = (layer.y + py) * k;
            for (size_t x = 0; x < lanes; ++x) sample[x] = (layer.x + px[x]) * k;
            engine::Noise::PerlinRow(sample.data(), sy, sample.data(), static_cast<int>(lanes));
            for (size_t x = 0; x < width; ++x) sum[x] += (2.0f * sample[x] - 1.0f) * amplitude;
            amplitude *= persistance;
            frequency *= lacunarity;
        }
    }
    for (float& v : grid.values) v = Normalize(v);
}

Grid<float> Noise::GenerateNoiseMap(glm::vec2 offset) {
    Grid<float> grid(mapWidth, mapHeight);
    GenerateNoiseMap(offset, grid);
    return grid;
}

float Noise::HeightAtPos(glm::vec2 offset) { return Normalize(UnnormalizedPos(offset, glm::vec2(0.0f))); }

}  // namespace game

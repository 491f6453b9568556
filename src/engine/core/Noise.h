// Smooth 2D gradient noise for terrain heights: the same inputs give the same value everywhere.
// Values lie in [0, 1] and read 0.5 on every integer lattice point.
#pragma once

namespace engine {

struct Noise {
    // Classic Perlin noise with a fixed permutation and quintic fade; allocation-free.
    static float Perlin(float x, float y);
};

}  // namespace engine

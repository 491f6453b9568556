// Smooth 2D gradient noise for terrain heights: the same inputs give the same value everywhere.
// Values lie in [0, 1] and read 0.5 on every integer lattice point.
#pragma once

namespace engine {

struct Noise {
    // Classic Perlin noise with a fixed permutation and quintic fade; allocation-free.
    static float Perlin(float x, float y);

    // Which instructions a row evaluation uses; every kind gives Perlin's values to the last bit.
    enum class Lanes { Scalar, Sse2, Avx2 };
    static bool Supports(Lanes lanes);
    // out[i] = Perlin(xs[i], y) for i < count: eight samples at a time, AVX2 where the
    // processor has it, SSE2 otherwise. `xs` and `out` may be the same array.
    static void PerlinRow(const float* xs, float y, float* out, int count);
    // The same with the instructions chosen by the caller (tests, benchmarks); an unsupported
    // kind falls back to the scalar one.
    static void PerlinRow(Lanes lanes, const float* xs, float y, float* out, int count);
};

}  // namespace engine

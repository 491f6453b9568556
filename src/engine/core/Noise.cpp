#include "engine/core/Noise.h"

#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// A fixed shuffle of 0..255; the lattice hash is perm[perm[x] + y].
constexpr uint8_t perm[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
    140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
    247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
    57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
    60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
    65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
    200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
    52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
    207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
    119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
    218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
    81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
    184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
};

inline int Hash(int x, int y) { return perm[(perm[x & 255] + y) & 255]; }

// 6t⁵ − 15t⁴ + 10t³: zero first and second derivatives at the lattice keep the field smooth.
inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Eight gradients of length √2 (the diagonals and the axes scaled), so the noise stays in [−1, 1].
// Looked up from tables rather than switched on: the hash is random, so a branch would miss often.
constexpr float r2 = 1.41421356f;
constexpr float gradX[8] = {1.0f, -1.0f, 1.0f, -1.0f, r2, -r2, 0.0f, 0.0f};
constexpr float gradY[8] = {1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, r2, -r2};
inline float Gradient(int hash, float x, float y) { return gradX[hash & 7] * x + gradY[hash & 7] * y; }

inline int LatticeIndex(float cell) {
    constexpr float limit = 1073741824.0f;  // 2^30, far beyond where floats still have fractions
    return static_cast<int>(std::fmax(std::fmin(cell, limit), -limit)) & 255;
}

inline float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float Noise::Perlin(float x, float y) {
    float fx = std::floor(x);
    float fy = std::floor(y);
    // Lattice cells repeat every 256; the clamp keeps the cast defined for huge or NaN inputs.
    int ix = LatticeIndex(fx);
    int iy = LatticeIndex(fy);
    float dx = x - fx;
    float dy = y - fy;

    float n00 = Gradient(Hash(ix, iy), dx, dy);
    float n10 = Gradient(Hash(ix + 1, iy), dx - 1.0f, dy);
    float n01 = Gradient(Hash(ix, iy + 1), dx, dy - 1.0f);
    float n11 = Gradient(Hash(ix + 1, iy + 1), dx - 1.0f, dy - 1.0f);

    float u = Fade(dx);
    float v = Fade(dy);
    float n = Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
    return 0.5f + 0.5f * n;
}

}  // namespace engine

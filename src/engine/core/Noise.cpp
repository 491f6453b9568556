#include "engine/core/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BEATROLL_NOISE_X86 1
#endif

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

// perm[i & 255] | perm[(i + 1) & 255] << 8 for i < 512: one load gives a lattice point's hash
// and its neighbour's, and perm[x] + y (at most 510) needs no wrap.
struct PermPairs {
    int32_t v[512];
    constexpr PermPairs() : v() {
        for (int i = 0; i < 512; ++i) v[i] = perm[i & 255] | (perm[(i + 1) & 255] << 8);
    }
};
constexpr PermPairs permPairs;

// Below 2^23 floats have fractions and truncating casts are exact; rows holding anything
// else (huge, infinite, NaN) take the scalar path.
constexpr float kLaneLimit = 8388608.0f;

// The parts of a row's samples that depend on y alone.
struct RowY {
    int iy;
    float dy, dy1, v;
};

RowY RowOf(float y) {
    float fy = std::floor(y);
    float dy = y - fy;
    return {LatticeIndex(fy), dy, dy - 1.0f, Fade(dy)};
}

// The four corner hashes (3 bits each: h00, h10, h01, h11) of the lattice cells of floor(lo)
// up to floor(hi), the range of a row's values; false when the row crosses more cells than the
// table holds.
constexpr int kMaxCells = 512;
bool CornerCodes(float lo, float hi, const RowY& r, int32_t* codes, int& first) {
    first = static_cast<int>(std::floor(lo));
    const int cells = static_cast<int>(std::floor(hi)) - first + 1;
    if (cells > kMaxCells) return false;
    for (int c = 0; c < cells; ++c) {
        const int p = permPairs.v[(first + c) & 255];
        const int a = permPairs.v[(p & 255) + r.iy];
        const int b = permPairs.v[(p >> 8) + r.iy];
        codes[c] = (a & 7) | (b & 7) << 3 | ((a >> 8) & 7) << 6 | ((b >> 8) & 7) << 9;
    }
    return true;
}

// Eight lanes in two steps of four SSE2 lanes, GCC's generic vectors (wider ones spill on the baseline
// processor). The corner codes are looked up lane by lane, the gradients picked by masks; the
// arithmetic is the scalar one, in the same order.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

int RowSse2(const float* xs, const RowY& r, float* out, int count) {
    const int lanes = count & ~7;
    int32_t codes[kMaxCells];
    int first = 0;
    if (lanes == 0) return 0;
    // The row's range, and whether all of it fits the lanes; otherwise it goes scalar.
    F4 lo, hi;
    std::memcpy(&lo, xs, sizeof lo);
    hi = lo;
    I4 inRange = lo == lo;
    for (int i = 0; i < lanes; i += 4) {
        F4 x;
        std::memcpy(&x, xs + i, sizeof x);
        inRange &= (x < 0.0f ? -x : x) < kLaneLimit;
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    if (!(inRange[0] && inRange[1] && inRange[2] && inRange[3])) return 0;
    const float mn = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    const float mx = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    if (!CornerCodes(mn, mx, r, codes, first)) return 0;
    const F4 zero = {}, one = zero + 1.0f, root = zero + r2;
    for (int i = 0; i < lanes; i += 4) {
        F4 x;
        std::memcpy(&x, xs + i, sizeof x);
        I4 ti = __builtin_convertvector(x, I4);
        F4 t = __builtin_convertvector(ti, F4);
        I4 fi = ti + (t > x);  // a mask is −1: one down where truncation rounded up
        F4 fx = __builtin_convertvector(fi, F4);
        F4 dx = x - fx;
        F4 dx1 = dx - 1.0f;
        F4 u = dx * dx * dx * (dx * (dx * 6.0f - 15.0f) + 10.0f);
        I4 code;
        for (int l = 0; l < 4; ++l) code[l] = codes[fi[l] - first];
        // Corners 00, 10, 01, 11; gradient h: (±1, ±1) for h < 4, (±√2, 0) for 4 and 5, (0, ±√2) for 6 and 7.
        F4 gx[4], gy[4];
        for (int k = 0; k < 4; ++k) {
            const I4 h = (code >> (3 * k)) & 7;
            const I4 b0 = (h & 1) != 0, b1 = (h & 2) != 0, b2 = (h & 4) != 0;
            const F4 mag = b2 ? root : one;
            const F4 signedMag = b0 ? -mag : mag;
            gx[k] = (b2 & b1) ? zero : signedMag;
            gy[k] = b2 ? (b1 ? signedMag : zero) : (b1 ? -one : one);
        }
        F4 n00 = gx[0] * dx + gy[0] * r.dy;
        F4 n10 = gx[1] * dx1 + gy[1] * r.dy;
        F4 n01 = gx[2] * dx + gy[2] * r.dy1;
        F4 n11 = gx[3] * dx1 + gy[3] * r.dy1;
        F4 a = n00 + (n10 - n00) * u;
        F4 b = n01 + (n11 - n01) * u;
        F4 n = a + (b - a) * r.v;
        F4 result = 0.5f + 0.5f * n;
        std::memcpy(out + i, &result, sizeof result);
    }
    return lanes;
}

#ifdef BEATROLL_NOISE_X86
// Eight lanes in AVX2 registers, the gradients from in-register permutes. With `kCodes` the
// four corner hashes of each lattice cell the row crosses come from one table of `codes`
// (indexed from cell `first`), otherwise from three gathers. Only plain multiplies and adds
// (no fused ones), so the values match the scalar path.
template <bool kCodes>
__attribute__((target("avx2"))) int RowAvx2Lanes(const float* xs, const RowY& r, float* out, int count,
                                                 const int32_t* codes, int first) {
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 limit = _mm256_set1_ps(kLaneLimit);
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    const __m256 six = _mm256_set1_ps(6.0f), fifteen = _mm256_set1_ps(15.0f), ten = _mm256_set1_ps(10.0f);
    const __m256 gx = _mm256_loadu_ps(gradX), gy = _mm256_loadu_ps(gradY);
    const __m256i low = _mm256_set1_epi32(255), seven = _mm256_set1_epi32(7);
    const __m256i iy = _mm256_set1_epi32(r.iy), firstCell = _mm256_set1_epi32(first);
    const __m256 dy = _mm256_set1_ps(r.dy), dy1 = _mm256_set1_ps(r.dy1), v = _mm256_set1_ps(r.v);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 x = _mm256_loadu_ps(xs + i);
        if (!kCodes) {
            __m256 inRange = _mm256_cmp_ps(_mm256_and_ps(x, absMask), limit, _CMP_LT_OQ);
            if (_mm256_movemask_ps(inRange) != 0xff) return i;  // the caller finishes the row
        }
        __m256 fx = _mm256_floor_ps(x);
        __m256i cell = _mm256_cvttps_epi32(fx);
        __m256 dx = _mm256_sub_ps(x, fx);
        __m256 dx1 = _mm256_sub_ps(dx, one);
        __m256 u = _mm256_mul_ps(
            _mm256_mul_ps(_mm256_mul_ps(dx, dx), dx),
            _mm256_add_ps(_mm256_mul_ps(dx, _mm256_sub_ps(_mm256_mul_ps(dx, six), fifteen)), ten));
        __m256i h00, h10, h01, h11;
        if (kCodes) {
            __m256i c = _mm256_i32gather_epi32(codes, _mm256_sub_epi32(cell, firstCell), 4);
            h00 = _mm256_and_si256(c, seven);
            h10 = _mm256_and_si256(_mm256_srli_epi32(c, 3), seven);
            h01 = _mm256_and_si256(_mm256_srli_epi32(c, 6), seven);
            h11 = _mm256_srli_epi32(c, 9);
        } else {
            __m256i p = _mm256_i32gather_epi32(permPairs.v, _mm256_and_si256(cell, low), 4);
            __m256i a = _mm256_i32gather_epi32(permPairs.v, _mm256_add_epi32(_mm256_and_si256(p, low), iy), 4);
            __m256i b = _mm256_i32gather_epi32(permPairs.v, _mm256_add_epi32(_mm256_srli_epi32(p, 8), iy), 4);
            h00 = _mm256_and_si256(a, seven), h01 = _mm256_and_si256(_mm256_srli_epi32(a, 8), seven);
            h10 = _mm256_and_si256(b, seven), h11 = _mm256_and_si256(_mm256_srli_epi32(b, 8), seven);
        }
        __m256 n00 = _mm256_add_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(gx, h00), dx),
                                   _mm256_mul_ps(_mm256_permutevar8x32_ps(gy, h00), dy));
        __m256 n10 = _mm256_add_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(gx, h10), dx1),
                                   _mm256_mul_ps(_mm256_permutevar8x32_ps(gy, h10), dy));
        __m256 n01 = _mm256_add_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(gx, h01), dx),
                                   _mm256_mul_ps(_mm256_permutevar8x32_ps(gy, h01), dy1));
        __m256 n11 = _mm256_add_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(gx, h11), dx1),
                                   _mm256_mul_ps(_mm256_permutevar8x32_ps(gy, h11), dy1));
        __m256 ma = _mm256_add_ps(n00, _mm256_mul_ps(_mm256_sub_ps(n10, n00), u));
        __m256 mb = _mm256_add_ps(n01, _mm256_mul_ps(_mm256_sub_ps(n11, n01), u));
        __m256 n = _mm256_add_ps(ma, _mm256_mul_ps(_mm256_sub_ps(mb, ma), v));
        _mm256_storeu_ps(out + i, _mm256_add_ps(half, _mm256_mul_ps(half, n)));
    }
    return i;
}

// Rows of the height field cross few lattice cells (a few per eight samples): their corner
// hashes are worked out once per cell. Rows that cross too many, or hold values out of the
// lanes' range, take the gathers.
__attribute__((target("avx2"))) int RowAvx2(const float* xs, const RowY& r, float* out, int count) {
    const int lanes = count & ~7;
    if (lanes == 0) return 0;
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 limit = _mm256_set1_ps(kLaneLimit);
    __m256 lo = _mm256_loadu_ps(xs), hi = lo;
    __m256 inRange = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (int i = 0; i < lanes; i += 8) {
        __m256 x = _mm256_loadu_ps(xs + i);
        inRange = _mm256_and_ps(inRange, _mm256_cmp_ps(_mm256_and_ps(x, absMask), limit, _CMP_LT_OQ));
        lo = _mm256_min_ps(lo, x);
        hi = _mm256_max_ps(hi, x);
    }
    if (_mm256_movemask_ps(inRange) == 0xff) {
        float l[8], h[8];
        _mm256_storeu_ps(l, lo);
        _mm256_storeu_ps(h, hi);
        float mn = l[0], mx = h[0];
        for (int k = 1; k < 8; ++k) mn = std::min(mn, l[k]), mx = std::max(mx, h[k]);
        int32_t codes[kMaxCells];
        int first = 0;
        if (CornerCodes(mn, mx, r, codes, first)) return RowAvx2Lanes<true>(xs, r, out, lanes, codes, first);
    }
    return RowAvx2Lanes<false>(xs, r, out, count, nullptr, 0);
}

// Asked once; the explicit init keeps the answer right even for a caller that runs before
// the runtime's own constructors.
bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#else
int RowAvx2(const float*, const RowY&, float*, int) { return 0; }
bool HasAvx2() { return false; }
#endif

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

bool Noise::Supports(Lanes lanes) { return lanes != Lanes::Avx2 || HasAvx2(); }

void Noise::PerlinRow(const float* xs, float y, float* out, int count) {
    PerlinRow(HasAvx2() ? Lanes::Avx2 : Lanes::Sse2, xs, y, out, count);
}

void Noise::PerlinRow(Lanes lanes, const float* xs, float y, float* out, int count) {
    int done = 0;
    if (lanes != Lanes::Scalar && std::fabs(y) < kLaneLimit) {
        const RowY r = RowOf(y);
        done = lanes == Lanes::Avx2 && HasAvx2() ? RowAvx2(xs, r, out, count) : RowSse2(xs, r, out, count);
    }
    for (int i = done; i < count; ++i) out[i] = Perlin(xs[i], y);
}

}  // namespace engine

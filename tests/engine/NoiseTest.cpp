/*
 * Pins down Noise::Perlin first, by its lattice points, reference values, range and smoothness,
 * and then holds Noise::PerlinRow to it bit for bit in each lane kind the processor supports. The
 * scalar function is thus the yardstick for the row versions: a change to its order of arithmetic
 * must be made in the lanes as well. Random rows come from RandomRow with fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/core/Noise.h"
#include "engine/core/Random.h"

using engine::Noise;

// At a lattice point the offset to its corner is zero, so the gradient there adds nothing and the
// middle value is left. The comparison is exact, for negative cells as well.
TEST(Noise, LatticePointsReadOneHalf) {
    const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {17, -300}, {255, 256}, {-100000, 42}};
    for (const auto& p : points) {
        EXPECT_EQ(0.5f, Noise::Perlin(float(p[0]), float(p[1]))) << p[0] << "," << p[1];
    }
}

TEST(Noise, MatchesReferenceValues) {
    // Worked out independently in double precision for the same table and gradients.
    struct Case {
        float x, y, expected;
    };
    const Case cases[] = {{0.5f, 0.5f, 0.1982233f}, {1.25f, 3.75f, 0.5899898f},
                          {-2.3f, 7.1f, 0.2677160f}, {100.6f, -55.45f, 0.2372859f},
                          {12.9f, 0.1f, 0.4217454f}};
    // The tolerance leaves room for rounding in the input itself: near 100 neighbouring floats lie
    // about 8e-6 apart, so 100.6f is already slightly off.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, Noise::Perlin(c.x, c.y), 2e-5f) << c.x << "," << c.y;
    }
}

TEST(Noise, StaysInZeroToOneAndUsesTheRange) {
    float lo = 1, hi = 0;
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 600; ++i) {
        for (int j = 0; j < 600; ++j) {
            // The odd steps keep the samples from lining up with the lattice, where each value
            // would be one half. 600 steps each way cover about 55 by 62 cells.
            float v = Noise::Perlin(-137.3f + i * 0.0917f, 54.1f + j * 0.1031f);
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
            sum += v;
            ++count;
        }
    }
    EXPECT_GE(lo, -1e-5f);
    EXPECT_LE(hi, 1.0f + 1e-5f);
    // These two bounds catch a result squeezed around one half, which would pass the limits above.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_NEAR(0.5, sum / count, 0.05);
}

TEST(Noise, IsContinuousAndSmoothAcrossCells) {
    // Value and slope agree on both sides of cell edges, including negative cells.
    const float h = 1e-3f;
    for (float edge : {-3.0f, -1.0f, 0.0f, 1.0f, 4.0f, 77.0f}) {
        for (float other : {0.13f, 0.5f, 0.91f, -2.37f}) {
            SCOPED_TRACE(testing::Message() << "edge " << edge << " other " << other);
            float before = Noise::Perlin(edge - h, other);
            float at = Noise::Perlin(edge, other);
            float after = Noise::Perlin(edge + h, other);
            EXPECT_LT(std::fabs(at - before), 0.01f);
            EXPECT_LT(std::fabs(after - at), 0.01f);
            float slopeBefore = (at - before) / h;
            float slopeAfter = (after - at) / h;
            // The slopes to the left and right of the edge may differ only by what the curvature
            // adds over a step of 0.001. A kink, as plain linear blending between corners would
            // leave, shows up here even though the values meet.
            EXPECT_NEAR(slopeBefore, slopeAfter, 0.05f);
            // The same along y.
            float yBefore = Noise::Perlin(other, edge - h);
            float yAt = Noise::Perlin(other, edge);
            float yAfter = Noise::Perlin(other, edge + h);
            EXPECT_NEAR((yAt - yBefore) / h, (yAfter - yAt) / h, 0.05f);
        }
    }
}

TEST(Noise, IsDeterministicAndNotConstant) {
    float a = Noise::Perlin(3.7f, -8.2f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a, Noise::Perlin(3.7f, -8.2f));
    EXPECT_NE(Noise::Perlin(3.7f, -8.2f), Noise::Perlin(4.7f, -8.2f));
    // Swapping the coordinates must matter; otherwise the field would be mirrored along the
    // diagonal.
    EXPECT_NE(Noise::Perlin(3.7f, -8.2f), Noise::Perlin(-8.2f, 3.7f));
    // Inputs beyond the fractional range of floats read as lattice points, not garbage.
    EXPECT_EQ(0.5f, Noise::Perlin(3e9f, -5e12f));
    EXPECT_TRUE(std::isnan(Noise::Perlin(NAN, 1.0f)));
}

namespace {

// Compares floats by their bit pattern, since == would let −0.0 pass for 0.0. The copy through
// memcpy avoids reading a float through a pointer of another type.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Rows as the height field samples them (a start and a step per layer), sprinkled with the
// values where a lane could round differently from the scalar path: signed zeros, lattice
// points just above and below zero, the edge of the fractional range, huge values and NaN.
std::vector<float> RandomRow(engine::Rng& rng, int count, bool odd) {
    std::vector<float> xs(static_cast<size_t>(count));
    const float start = rng.Range(-40000.0f, 40000.0f) * (rng.Range(0, 2) ? 1.0f : 1e-3f);
    const float step = rng.Range(0.0001f, 1.5f);
    for (int i = 0; i < count; ++i) xs[static_cast<size_t>(i)] = start + step * static_cast<float>(i);
    if (odd) {
        // From 8388608 (2 to the 23rd) on a float has no fraction left, so 8388607.5 is the last
        // value with a half. 1e-45f is stored as the smallest subnormal.
        const float specials[] = {-0.0f,      0.0f,       -1.0f,       1.0f,        -1e-30f, 255.99998f,
                                  -256.0f,    8388607.5f, -8388608.0f, 8388609.0f,  3e9f,    -5e12f,
                                  1e-45f,     -0.99999994f, NAN,       INFINITY,    -INFINITY};
        // An empty row has no slot to overwrite. Draws may hit the same slot twice, so a row gets
        // at most three special values.
        for (int k = 0; k < 3 && count > 0; ++k)
            xs[static_cast<size_t>(rng.Range(0, count))] = specials[rng.Range(0, int(std::size(specials)))];
    }
    return xs;
}

}  // namespace

TEST(Noise, RowEvaluationMatchesTheScalarFunctionToTheLastBit) {
    using Lanes = Noise::Lanes;
    engine::Rng rng(2024);
    for (Lanes lanes : {Lanes::Scalar, Lanes::Sse2, Lanes::Avx2}) {
        if (!Noise::Supports(lanes)) continue;  // a processor without AVX2 runs the other two
        for (int row = 0; row < 3000; ++row) {
            // Lengths from 0 to 69 cover the empty row and the remainders that do not fill a
            // register: with eight floats at a time, 69 leaves 5 over.
            const int count = rng.Range(0, 70);
            const bool odd = row % 4 == 0;
            std::vector<float> xs = RandomRow(rng, count, odd);
            float y = rng.Range(-40000.0f, 40000.0f) * (row % 3 == 0 ? 1e-3f : 1.0f);
            if (row % 50 == 1) y = -0.0f;
            if (row % 97 == 2) y = 9e9f;
            if (row % 89 == 3) y = NAN;
            // −7 lies far outside the range of the noise, so a slot the row function fails to
            // write stands out.
            std::vector<float> out(xs.size(), -7.0f);
            Noise::PerlinRow(lanes, xs.data(), y, out.data(), count);
            for (int i = 0; i < count; ++i) {
                const float x = xs[size_t(i)];
                const float expected = Noise::Perlin(x, y);
                // NaNs are compared only as NaNs, because their sign and payload bits may differ
                // between the paths.
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(out[size_t(i)])) << int(lanes) << " x " << x << " y " << y;
                } else {
                    ASSERT_EQ(Bits(expected), Bits(out[size_t(i)]))
                        << "lanes " << int(lanes) << " row " << row << " x " << x << " y " << y << ": "
                        << expected << " vs " << out[size_t(i)];
                }
            }
        }
    }
}

TEST(Noise, RowEvaluationMayWriteOverItsInput) {
    engine::Rng rng(5);
    std::vector<float> xs = RandomRow(rng, 37, false);
    std::vector<float> expected(xs.size());
    // The expected row has to be computed first, as the next call overwrites the input. Written in
    // place, a lane must not store over values it has still to read.
    Noise::PerlinRow(xs.data(), 12.75f, expected.data(), 37);
    Noise::PerlinRow(xs.data(), 12.75f, xs.data(), 37);
    EXPECT_EQ(expected, xs);
}

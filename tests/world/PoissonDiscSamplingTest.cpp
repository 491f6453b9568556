/*
 * Checks that sampled points keep their minimum distance within a region and across its borders,
 * that a seed repeats its points, and that candidate directions match the standard library
 * exactly. GeneratePoints returns the samples in region coordinates and in world space, along with
 * an occupancy grid. That whole result can be handed to a neighbour's sampling, which then keeps
 * clear of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Random.h"
#include "game/world/PoissonDiscSampling.h"

using game::ChunkKey;
using game::PoissonDiscSampling;

namespace {

// With same set, j starts after i, so a point isn't compared with itself at distance zero. The
// factor leaves room for float rounding: a radius of 6 accepts 5.9994. A failed ASSERT here ends
// this helper, not the calling test.
void ExpectApart(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b, float radius, bool same) {
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = same ? i + 1 : 0; j < b.size(); ++j)
            ASSERT_GE(glm::distance(a[i], b[j]), radius * 0.9999f) << i << " " << j;
}

}  // namespace

TEST(PoissonDiscSampling, SamplesKeepTheirDistanceInsideTheRegion) {
    const glm::vec2 size(120.0f, 80.0f), centre(500.0f, -200.0f);
    const float r = 6.0f;
    auto g = PoissonDiscSampling::GeneratePoints({}, r, size, centre, 77, 10);
    ASSERT_GT(g.points.size(), 60u);
    EXPECT_EQ(g.points.size(), g.points2D.size());
    EXPECT_EQ(g.points2D.front(), g.points2D.front());
    ExpectApart(g.points, g.points, r, true);
    int filled = 0;
    // Zero marks an empty cell. Two samples sharing a cell would make this count fall short of the
    // number of points.
    for (int n : g.grid.values) filled += n != 0;
    EXPECT_EQ(filled, int(g.points2D.size()));
    for (size_t i = 0; i < g.points.size(); ++i) {
        glm::vec2 p = g.points2D[i];
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, size.x);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, size.y);
        // Region coordinates start at the lower corner, so (0, 0) lies at world x = 500 − 60 = 440
        // and z = −200 − 40 = −240.
        EXPECT_FLOAT_EQ(g.points[i].x, p.x + centre.x - size.x / 2);
        EXPECT_FLOAT_EQ(g.points[i].z, p.y + centre.y - size.y / 2);
        EXPECT_EQ(g.points[i].y, 0.0f);
    }
    auto again = PoissonDiscSampling::GeneratePoints({}, r, size, centre, 77, 10);
    EXPECT_EQ(again.points, g.points);
}

TEST(PoissonDiscSampling, NeighboursConstrainSamplesAcrossTheBorder) {
    const glm::vec2 size(60.0f);
    const float r = 5.0f;
    auto origin = std::make_shared<PoissonDiscSampling::GeneratedPoints>(
        PoissonDiscSampling::GeneratePoints({}, r, size, glm::vec2(0.0f), 1, 10));
    // A chunk to the east, one to the north-east (diagonal) and one to the south.
    const ChunkKey keys[] = {{1, 0}, {1, 1}, {0, -1}};
    for (ChunkKey k : keys) {
        // The neighbour's key is relative to the chunk being sampled: seen from (1, 0), the origin
        // chunk is at (−1, 0).
        PoissonDiscSampling::NeighborGrids neighbours{{ChunkKey{0, 0} - k, origin}};
        auto g = PoissonDiscSampling::GeneratePoints(neighbours, r, size, k.ToVec() * size, 2 + uint64_t(k.x), 10);
        // An empty result would pass the distance check without testing anything.
        ASSERT_FALSE(g.points.empty());
        ExpectApart(g.points, origin->points, r, false);
    }
}

TEST(PoissonDiscSampling, CandidateDirectionsAreTheLibrarysSineAndCosineRounded) {
    // The sampler's table and series must give the floats that the double library functions
    // give, or every plant moves: step edges, quarter turns, the wrap and random draws.
    std::vector<uint32_t> draws = {0u, 1u, 2u, 0x7fffffu, 0x800000u, 0x800001u, 0xffffffu, 0x1000000u,
                                   0x3fffffffu, 0x40000000u, 0x40000001u, 0x7fffffffu, 0x80000000u,
                                   0x80000001u, 0xbfffffffu, 0xc0000000u, 0xff7fffffu, 0xff800000u,
                                   0xfffffffeu, 0xffffffffu};
    // Tries each multiple of 2^24 with the values on either side. For step 0 the value below wraps
    // to 0xffffffff, just short of a full turn.
    for (uint32_t step = 0; step < 256; ++step)
        for (int32_t d : {-1, 0, 1}) draws.push_back((step << 24) + static_cast<uint32_t>(d));
    engine::Rng rng(31);
    for (int i = 0; i < 2000000; ++i) draws.push_back(rng.NextUInt());
    for (uint32_t bits : draws) {
        // The 32 bits are a fraction of a full turn: 0x40000000 is a quarter, or π/2. Sine goes to
        // x and cosine to y, both computed in double and then rounded to float.
        const double angle = static_cast<double>(bits) / 4294967296.0 * 6.283185307179586;
        const glm::vec2 d = PoissonDiscSampling::Direction(bits);
        ASSERT_EQ(static_cast<float>(std::sin(angle)), d.x) << bits;
        ASSERT_EQ(static_cast<float>(std::cos(angle)), d.y) << bits;
        ASSERT_EQ(std::signbit(static_cast<float>(std::sin(angle))), std::signbit(d.x)) << bits;
    }
}

/*
 * Checks the random number generator both as a separate Rng object and as the engine-wide Random
 * stream, which must give the same numbers for the same seed. Some tests compare exact values:
 * whole sequences, pinned words, and the pure functions that turn raw bits into floats. The others
 * draw many values and compare counts or means with what an even spread would give. Each
 * statistical test builds its own Rng from a fixed seed, so its draws repeat from run to run.
 * Random is shared state, so a test that compares its output seeds it first.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/Random.h"

using engine::Random;
using engine::Rng;

TEST(Random, SameSeedGivesSameSequence) {
    Rng a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.NextUInt();
        ASSERT_EQ(x, b.NextUInt());
        // Two seeds may agree on a single draw by chance, so one difference anywhere in the 1000
        // draws is enough.
        differs = differs || x != c.NextUInt();
    }
    EXPECT_TRUE(differs);

    // Reseeding restarts the stream, and the engine stream is the same generator.
    Rng d(7);
    Random::Seed(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(d.Range(-5.0f, 5.0f), Random::Range(-5.0f, 5.0f));
    d.Seed(7);
    Random::Seed(7);
    for (int i = 0; i < 100; ++i) {
        // Mixing the call types also checks that each consumes the same amount of the stream on
        // both sides; otherwise the next comparison would be out of step.
        ASSERT_EQ(d.Range(0, 1000), Random::Range(0, 1000));
        ASSERT_EQ(d.Value(), Random::Value());
        ASSERT_EQ(d.NextSeed(), Random::NextSeed());
    }
}

TEST(Random, SequenceIsPinnedAcrossPlatforms) {
    // xoshiro128** seeded through splitmix64; the same on every compiler and standard library.
    Rng rng(12345);
    const uint32_t expected[] = {0x89f4befdu, 0x94e95a78u, 0x7a8293bcu, 0xf0f3ccf8u};
    for (uint32_t e : expected) EXPECT_EQ(e, rng.NextUInt());
    Rng zero(0);
    // The halves differ, so joining them in the other order would fail here.
    EXPECT_EQ((uint64_t{0xdec9045du} << 32) | 0x9a089d75u, zero.NextSeed());
}

TEST(Random, UnitMappingReachesBothEnds) {
    EXPECT_EQ(0.0f, Rng::UnitFromBits(0));
    EXPECT_EQ(0.0f, Rng::UnitFromBits(0xFFu));  // the low 8 bits are dropped
    EXPECT_EQ(1.0f, Rng::UnitFromBits(0xFFFFFF00u));
    EXPECT_EQ(1.0f, Rng::UnitFromBits(0xFFFFFFFFu));
    // 0xFFFFFEFF is one step below the top: without its low 8 bits it is 0xFFFFFE, against
    // 0xFFFFFF for the two cases that give 1.
    EXPECT_LT(Rng::UnitFromBits(0xFFFFFEFFu), 1.0f);
    EXPECT_GT(Rng::UnitFromBits(0x100u), 0.0f);
}

TEST(Random, FloatRangeIncludesBothEndsExactly) {
    // The last pair is one where a + (b − a) rounds to just below b.
    const float ranges[][2] = {{0, 1},  {-3.5f, 7.25f}, {0.1f, 1e8f},  {5, 2},
                               {1, 1},  {-0.3f, -0.1f}, {-9.77679253f, 60.4310493f}};
    for (const auto& r : ranges) {
        float a = r[0], b = r[1];
        SCOPED_TRACE(testing::Message() << "[" << a << ", " << b << "]");
        EXPECT_EQ(a, Rng::RangeFromBits(a, b, 0));
        EXPECT_EQ(b, Rng::RangeFromBits(a, b, 0xFFFFFFFFu));
        // The pair {5, 2} runs downwards, so the bounds are sorted before comparing; the end
        // checks above keep the given order.
        float lo = std::fmin(a, b), hi = std::fmax(a, b);
        // Every one of the last steps is tried, since rounding near b could carry a result past
        // it. The shift by 8 puts k into the bits that are kept.
        for (uint32_t k = Rng::unitSteps - 4096; k <= Rng::unitSteps; ++k) {
            float v = Rng::RangeFromBits(a, b, k << 8);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
        for (uint32_t k = 0; k < Rng::unitSteps; k += 9973) {
            float v = Rng::RangeFromBits(a, b, k << 8);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
    // Range draws one value and maps it with that function.
    Rng rng(3), copy(3);
    for (int i = 0; i < 100; ++i) {
        // The float literals matter: with int arguments Range would choose the overload that
        // excludes its upper end.
        ASSERT_EQ(Rng::RangeFromBits(-2, 9, copy.NextUInt()), rng.Range(-2.0f, 9.0f));
    }
}

TEST(Random, ValueSpreadsOverZeroToOne) {
    Rng rng(9);
    double sum = 0;
    std::array<int, 10> bins{};
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        float v = rng.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        // Value may return exactly 1, which would index bin 10, so it is counted in the last bin.
        bins[std::min(9, static_cast<int>(v * 10))]++;
    }
    EXPECT_NEAR(0.5, sum / draws, 0.01);
    for (int count : bins) EXPECT_NEAR(draws / 10, count, draws / 100);
}

TEST(Random, IntRangeExcludesItsUpperEnd) {
    struct Case {
        int a, b;
    };
    const Case cases[] = {{0, 3}, {-5, -2}, {0, 1}, {7, 20}, {INT_MIN, INT_MAX}, {-1, INT_MAX}};
    Rng rng(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
        // Widened first because INT_MAX - INT_MIN is 4294967295, which does not fit in an int.
        int64_t span = int64_t{c.b} - c.a;
        // Only spans up to 64 are counted value by value; for wider ones the vector stays empty
        // and just the bounds are checked.
        std::vector<int> seen(span <= 64 ? span : 0, 0);
        for (int i = 0; i < 5000; ++i) {
            int v = rng.Range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            if (!seen.empty()) seen[v - c.a]++;
        }
        for (int count : seen) EXPECT_GT(count, 0);  // every value below b turns up
    }
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(5, rng.Range(5, 5));
    EXPECT_EQ(5, rng.Range(5, 2));
}

TEST(Random, IntRangeIsUnbiased) {
    Rng rng(4);
    constexpr int draws = 120000;
    std::array<int, 12> counts{};
    for (int i = 0; i < draws; ++i) counts[rng.Range(0, 12)]++;
    for (int count : counts) EXPECT_NEAR(draws / 12, count, draws / 120);
}

TEST(Random, RotationUniformIsUnitAndCoversAllDirections) {
    Rng rng(17);
    constexpr int draws = 20000;
    glm::vec3 meanForward(0), meanUp(0);
    int upperCap = 0;
    for (int i = 0; i < draws; ++i) {
        glm::quat q = rng.RotationUniform();
        ASSERT_NEAR(1.0f, glm::length(q), 1e-5f);
        glm::vec3 f = q * glm::vec3(0, 0, 1);
        meanForward += f;
        // A second axis is followed because forward alone would not show a roll that is always the
        // same.
        meanUp += q * glm::vec3(0, 1, 0);
        // Area on a sphere grows evenly with height, so the share above 0.5 is (1 - 0.5) / 2 =
        // 0.25.
        if (f.y > 0.5f) ++upperCap;  // a cap holding a quarter of the sphere's area
    }
    EXPECT_LT(glm::length(meanForward / float(draws)), 0.03f);
    EXPECT_LT(glm::length(meanUp / float(draws)), 0.03f);
    EXPECT_NEAR(0.25, double(upperCap) / draws, 0.015);
}

TEST(Random, InsideUnitCircleFillsTheDiscEvenly) {
    Rng rng(23);
    constexpr int draws = 20000;
    glm::vec2 mean(0);
    int inner = 0;
    for (int i = 0; i < draws; ++i) {
        glm::vec2 p = rng.InsideUnitCircle();
        ASSERT_LE(glm::dot(p, p), 1.0f);
        mean += p;
        if (glm::length(p) < 0.5f) ++inner;  // a quarter of the area, not half the radius draws
    }
    EXPECT_LT(glm::length(mean / float(draws)), 0.02f);
    EXPECT_NEAR(0.25, double(inner) / draws, 0.015);
}

TEST(Random, SeedsForOtherGeneratorsRepeatWithTheEngineSeed) {
    Random::Seed(99);
    uint64_t first = Random::NextSeed();
    uint64_t second = Random::NextSeed();
    EXPECT_NE(first, second);
    Random::Seed(99);
    EXPECT_EQ(first, Random::NextSeed());
    Rng child(first), again(first);
    EXPECT_EQ(child.NextUInt(), again.NextUInt());

    Random::SeedFromClock();  // runs without fixing the stream; nothing to compare it with
    Random::Seed(99);
    // Seeding after the clock seed must replace the whole state, so the first value comes back.
    EXPECT_EQ(first, Random::NextSeed());
}

/*
 * Checks the layered noise behind the terrain: its normalisation, its repeatability by seed, and
 * the agreement between whole maps and single points. Noise keeps its settings and seeded values
 * in static members that carry over from one test to the next. A test that samples therefore sets
 * the parameters first and then calls InitializeWithSeed, which derives the layer offsets and the
 * maximum height from them. The last test goes through MapGenerator, which feeds the same static
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "game/world/MapGenerator.h"
#include "game/world/Noise.h"
#include "WorldFixture.h"

using game::Noise;

namespace {

// Stores the settings for a square map and nothing more; InitializeWithSeed has to follow before
// sampling.
void SetParameters(int size, float scale = 20.0f, int octaves = 5, float persistance = 0.45f, float terrace = 0.0f) {
    Noise::mapWidth = Noise::mapHeight = size;
    Noise::scale = scale;
    Noise::octaves = octaves;
    Noise::persistance = persistance;
    Noise::lacunarity = 1.9f;
    Noise::terraceHeight = terrace;
}

}  // namespace

TEST(Noise, MaxPossibleHeightSumsTheLayerAmplitudes) {
    SetParameters(11, 20.0f, 5, 0.45f);
    Noise::InitializeWithSeed(3);
    // Five layers with persistance 0.45 sum to 1 + 0.45 + 0.2025 + 0.091125 + 0.04100625 =
    // 1.78463125.
    EXPECT_NEAR(Noise::maxPossibleHeight, 1.78463125f, 1e-5f);
    EXPECT_EQ(Noise::octaveOffsets.size(), 5u);
    for (glm::vec2 o : Noise::octaveOffsets) {
        EXPECT_EQ(o.x, std::floor(o.x));
        EXPECT_GE(o.x, -100000.0f);
        EXPECT_LT(o.y, 100000.0f);
    }
}

// A raw sum of −0.26 normalises to 0.37, which a terrace step of 0.1 floors to 0.3 and a step of 0
// leaves alone. A raw sum of −3 would give −1 and is raised to 0.
TEST(Noise, NormalisationTerracesAndFloors) {
    struct Case {
        float terrace;
        float raw;
        float expected;
    };
    // With maxPossibleHeight 1 a raw sum h normalises to (h + 1) / 2.
    const Case cases[] = {
        {0.1f, 2 * 0.37f - 1, 0.3f}, {0.0f, 2 * 0.37f - 1, 0.37f}, {0.1f, 2 * 0.1f - 1, -1.0f},
        {0.25f, 2 * 0.8f - 1, 0.75f}, {0.0f, -1.0f, 0.0f},          {0.1f, -3.0f, 0.0f},
    };
    // Set by hand in place of seeding, so the expected values don't depend on the layers.
    Noise::maxPossibleHeight = 1.0f;
    for (const Case& c : cases) {
        Noise::terraceHeight = c.terrace;
        float v = Noise::Normalize(c.raw);
        // −1: only "a multiple of the step" is promised (0.1 rounds to just below itself).
        if (c.expected >= 0.0f) {
            EXPECT_NEAR(v, c.expected, 1e-5f) << c.terrace << " " << c.raw;
        }
        if (c.terrace > 0.0f) {
            // std::remainder measures the signed distance to the nearest multiple, so a value a
            // hair below a step also gives almost zero. With fmod it would give almost a whole
            // step.
            EXPECT_NEAR(std::remainder(v, c.terrace), 0.0f, 1e-5f);
        }
    }
    Noise::terraceHeight = 0.0f;
    EXPECT_EQ(Noise::Normalize(-1.0f), 0.0f);
}

TEST(Noise, SameSeedSameMapAndPointQueriesMatchSamples) {
    SetParameters(13);
    Noise::InitializeWithSeed(417);
    const glm::vec2 o(31.0f, -12.0f);
    game::Grid<float> first = Noise::GenerateNoiseMap(o);
    Noise::InitializeWithSeed(417);
    game::Grid<float> again = Noise::GenerateNoiseMap(o);
    EXPECT_EQ(first.values, again.values);
    Noise::InitializeWithSeed(418);
    EXPECT_NE(Noise::GenerateNoiseMap(o).values, first.values);

    // The previous check left seed 418 active, so the seed of the first map must be restored
    // before comparing points with it.
    Noise::InitializeWithSeed(417);
    for (int y = 0; y < 13; y += 4)
        for (int x = 0; x < 13; x += 3) {
            glm::vec2 c(x - Noise::halfWidth + 0.5f, y - Noise::halfHeight + 0.5f);
            // The y component is negated because map rows run towards −y in the world.
            EXPECT_NEAR(Noise::HeightAtPos(o + glm::vec2(c.x, -c.y)), first(x, y), 1e-5f) << x << "," << y;
        }
}

TEST(Noise, MapsMatchThePointByPointSumsToTheLastBit) {
    // The map is built row by row in lanes; each sample must equal the layered sum taken one
    // point at a time, for odd sizes, many layer counts, scales, terraces and offsets.
    engine::Rng rng(99);
    // Every fifth round uses terraces. The x offset is a whole number while y keeps its fraction,
    // so both kinds are covered.
    for (int round = 0; round < 60; ++round) {
        const int size = rng.Range(1, 60);
        SetParameters(size, rng.Range(0.5f, 120.0f), rng.Range(1, 9), rng.Range(0.2f, 0.7f),
                      round % 5 == 0 ? 0.05f : 0.0f);
        Noise::lacunarity = rng.Range(1.0f, 3.0f);
        Noise::InitializeWithSeed(rng.Range(0, 1000));
        const glm::vec2 o(std::floor(rng.Range(-20000.0f, 20000.0f)), rng.Range(-20000.0f, 20000.0f));
        const game::Grid<float> map = Noise::GenerateNoiseMap(o);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                glm::vec2 c(static_cast<float>(x) - Noise::halfWidth + 0.5f, static_cast<float>(y) - Noise::halfHeight + 0.5f);
                const float expected = Noise::Normalize(Noise::UnnormalizedPos(o, c));
                ASSERT_EQ(expected, map(x, y)) << "round " << round << " at " << x << "," << y;
                // Zero and negative zero compare equal, so the sign needs its own check.
                ASSERT_EQ(std::signbit(expected), std::signbit(map(x, y)));
            }
    }
}

TEST(Noise, ZeroScaleBecomesAFineValidField) {
    SetParameters(7, 0.0f);
    Noise::InitializeWithSeed(1);
    // A scale of zero is replaced during InitializeWithSeed, before sampling could divide by it.
    EXPECT_FLOAT_EQ(Noise::scale, 0.0001f);
    for (float v : Noise::GenerateNoiseMap(glm::vec2(3.0f, 4.0f)).values) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0f);
    }
}

TEST_F(WorldTest, MapGeneratorNoiseOffsetEqualsTheNeighbourCentre) {
    game::Data world = ShippedWorlds().at(0);
    auto* go = engine::GameObject::Create("map");
    auto* map = go->AddComponent<game::MapGenerator>();
    map->terrainData = world.terrainData;
    map->noiseData = world.noiseData;
    map->noiseData.offset = glm::vec2(5.0f, 0.0f);
    map->InitializeWithSeed(99);
    EXPECT_EQ(Noise::mapWidth, world.terrainData.mapChunkSize + 2);
    game::Grid<float> shifted = map->GenerateMapData(glm::vec2(0.0f)).heightMap;
    // The offset is changed without seeding again, so it must be read when the map is generated.
    // Offset 5 with centre 0 and offset 0 with centre 5 then name the same place.
    map->noiseData.offset = glm::vec2(0.0f);
    EXPECT_EQ(map->GenerateMapData(glm::vec2(5.0f, 0.0f)).heightMap.values, shifted.values);

    // Initialize draws its seed from the engine's generator: the same stream, the same terrain.
    engine::Random::Seed(5);
    map->Initialize();
    int seed = Noise::seed;
    // Rewinds the engine's generator; without it the second Initialize would draw the next number
    // in the stream.
    engine::Random::Seed(5);
    map->Initialize();
    EXPECT_EQ(Noise::seed, seed);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 1000);
}

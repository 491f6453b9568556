// How the shipped worlds read on screen: obstacles apart from the road, its rim and the
// terrain, and terrain that shows several of its colour bands wherever the road runs.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <set>
#include <tuple>

#include "WorldFixture.h"
#include "game/world/MapGenerator.h"
#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"

TEST_F(WorldTest, ShippedObstaclesStandOutFromRoadRimAndTerrain) {
    std::set<std::tuple<float, float, float>> obstacleColours;
    for (const game::Data& w : ShippedWorlds()) {
        const game::TextureData& t = w.textureData;
        EXPECT_GE(glm::distance(t.obstacleColor, t.roadColor), 0.45f) << w.displayedName;
        EXPECT_GE(glm::distance(t.obstacleColor, t.rimColor), 0.3f) << w.displayedName;
        // The rim draws the road's edge against the terrain, whatever its band.
        EXPECT_GE(glm::distance(t.rimColor, t.roadColor), 0.3f) << w.displayedName;
        for (glm::vec3 band : t.terrainMaterial->bands.colors) {
            EXPECT_GE(glm::distance(t.obstacleColor, band), 0.3f) << w.displayedName;
            EXPECT_GE(glm::distance(t.rimColor, band), 0.2f) << w.displayedName;
        }
        obstacleColours.insert({t.obstacleColor.r, t.obstacleColor.g, t.obstacleColor.b});
    }
    EXPECT_GT(obstacleColours.size(), 1u);
}

// The band thresholds are fractions of the curve's whole height range, while the noise
// keeps most ground low: thresholds set too high leave one flat colour everywhere.
TEST_F(WorldTest, ShippedTerrainShowsSeveralBandsAroundTheRoad) {
    for (game::Data& world : ShippedWorlds()) {
        auto* map = engine::GameObject::Create("Map")->AddComponent<game::MapGenerator>();
        map->noiseData = world.noiseData;
        map->terrainData = world.terrainData;
        map->InitializeWithSeed(7);
        const game::TerrainData& t = world.terrainData;
        const engine::HeightBands& bands = world.textureData.terrainMaterial->bands;
        std::vector<int> samples(bands.startHeights.size(), 0);
        int total = 0;
        // A square of two chunks around the start, where the first road and view lie.
        const float reach = static_cast<float>(t.mapChunkSize - 1);
        for (float x = -reach; x <= reach; x += 2.0f)
            for (float z = -reach; z <= reach; z += 2.0f) {
                const float n = game::Noise::HeightAtPos(glm::vec2(x, z) + world.noiseData.offset);
                const float y = game::MeshGenerator::MeshHeight(n, t.meshHeightMultiplier, t.meshHeightCurve) * t.uniformScale;
                const float f = (y - bands.minHeight) / (bands.maxHeight - bands.minHeight);
                size_t band = 0;
                for (size_t b = 0; b < bands.startHeights.size(); ++b)
                    if (f >= bands.startHeights[b]) band = b;
                ++samples[band];
                ++total;
            }
        int shown = 0;
        for (int count : samples)
            if (count >= total / 20) ++shown;
        EXPECT_GE(shown, 3) << world.displayedName;
    }
}

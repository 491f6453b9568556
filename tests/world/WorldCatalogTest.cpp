/*
 * Checks the world catalogue from two sides: the shipped worlds.json must load and hold to the
 * look the game wants, and small records built in memory must be accepted, clamped or refused with
 * a precise message. The in-memory tests start from one valid record, change a field or two, wrap
 * it in a worlds array and pass the dumped text to Parse. Refusals are judged by the returned flag
 * and mostly by the error text too, which must lead a reader to the file and the field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "game/world/WorldCatalog.h"

using game::WorldCatalog;
using nlohmann::json;

namespace {

// Each call parses the text afresh, so a test may alter its record without touching another's.
// Lacunarity, persistance and the road, rim and obstacle colours are left out on purpose of the
// defaults checks: adding them here would change what those checks see.
json ValidWorld() {
    return json::parse(R"({
      "displayedName": "Test", "cost": 0, "currency": 0,
      "noiseData": {"noiseScale": 20, "octaves": 3},
      "terrainData": {"uniformScale": 5, "mapChunkSize": 9, "meshHeightMultiplier": 4,
                      "meshHeightCurve": [[0, 0], [1, 1]], "maxViewDst": 100, "fogEnd": 90},
      "textureData": {"skyColor": "#112233", "bands": [{"start": 0, "color": "#00ff00"}, {"start": 0.5, "color": "#ffffff"}]},
      "plants": [{"name": "a", "shape": "pine"}, {"name": "b", "shape": "rock"}],
      "vegetationData": {"radius": 3, "multiSortVegetation": ["a", "b"], "multiAddedProbabilities": [0.5, 1.0]}
    })");
}

// The contrast ratio of two sRGB colours (relative luminance, as for text).
float Contrast(glm::vec3 a, glm::vec3 b) {
    auto luminance = [](glm::vec3 c) {
        // Undoes the sRGB curve for one channel, since luminance is a weighted sum of linear
        // light; values near black use the straight part of the curve.
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    const float la = luminance(a), lb = luminance(b);
    // Taking the larger value first makes the argument order irrelevant and the ratio at least 1.
    // The 0.05 keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Takes a record that Parse must refuse and returns the message for the caller to inspect. The
// list starts empty and must stay so, which shows that no half-read world is handed out. The
// checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
std::string ParseError(const json& world) {
    std::vector<game::Data> worlds;
    std::string error;
    EXPECT_FALSE(WorldCatalog::Parse(json{{"worlds", {world}}}.dump(), "assets/worlds.json", worlds, error));
    EXPECT_TRUE(worlds.empty());
    return error;
}

}  // namespace

TEST(WorldCatalog, ShippedWorldsLoadAndLookDistinct) {
    std::vector<game::Data> worlds;
    std::string error;
    ASSERT_TRUE(WorldCatalog::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/worlds.json", worlds, error)) << error;
    // Fatal, because the next line indexes the first world.
    ASSERT_GE(worlds.size(), 6u);
    EXPECT_EQ(worlds[0].cost, 0);
    std::set<std::string> names;
    std::set<int> currencies;
    // Tuples stand in for the colours because glm vectors have no ordering that std::set could
    // use.
    std::set<std::tuple<float, float, float>> skies;
    for (const game::Data& w : worlds) {
        names.insert(w.displayedName);
        currencies.insert(static_cast<int>(w.currency));
        skies.insert({w.textureData.skyColor.r, w.textureData.skyColor.g, w.textureData.skyColor.b});
        EXPECT_FALSE(w.plants.empty()) << w.displayedName;
        ASSERT_TRUE(w.textureData.terrainMaterial) << w.displayedName;
        EXPECT_TRUE(w.textureData.terrainMaterial->heightBanded) << w.displayedName;
        EXPECT_GE(w.textureData.terrainMaterial->bands.colors.size(), 3u) << w.displayedName;
        // Band starts are fractions of the height range, so a different top here would shift every
        // colour boundary on the terrain.
        EXPECT_FLOAT_EQ(w.textureData.terrainMaterial->bands.maxHeight, w.terrainData.maxHeight());
        EXPECT_GT(w.terrainData.fogEnd, 0.0f) << w.displayedName;
    }
    // A set drops duplicates, so equal sizes mean that no two worlds share a name or, below, a sky
    // colour.
    EXPECT_EQ(names.size(), worlds.size());
    EXPECT_EQ(skies.size(), worlds.size());
    EXPECT_EQ(currencies, (std::set<int>{0, 1, 2}));
}

// The road reads against the land it crosses: every band above the lowest (the water the
// pillars stand in) stands apart from the road's colour, as Candy Land's white peaks did not.
TEST(WorldCatalog, ShippedTerrainStandsApartFromTheRoad) {
    std::vector<game::Data> worlds;
    std::string error;
    ASSERT_TRUE(WorldCatalog::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/worlds.json", worlds, error)) << error;
    for (const game::Data& w : worlds) {
        ASSERT_TRUE(w.textureData.terrainMaterial) << w.displayedName;
        const auto& colors = w.textureData.terrainMaterial->bands.colors;
        // Only luminance counts, so a change of hue alone does not pass. Beside a pure white road
        // a band may have a luminance of at most 1.05 / 1.2 - 0.05 = 0.825.
        for (size_t i = 1; i < colors.size(); ++i)
            EXPECT_GE(Contrast(colors[i], w.textureData.roadColor), 1.2f) << w.displayedName << " band " << i;
    }
}

TEST(WorldCatalog, ValidRecordLoadsWithDefaultsAndTheEditClamps) {
    json w = ValidWorld();
    // Too low but not refused: loading raises it to 1, unlike the out-of-range values in the table
    // of bad data below.
    w["noiseData"]["lacunarity"] = 0.5;
    std::vector<game::Data> worlds;
    std::string error;
    ASSERT_TRUE(WorldCatalog::Parse(json{{"worlds", {w}}}.dump(), "worlds.json", worlds, error)) << error;
    const game::Data& d = worlds.at(0);
    EXPECT_FLOAT_EQ(d.noiseData.lacunarity, 1.0f);
    EXPECT_FLOAT_EQ(d.noiseData.persistance, 0.45f);  // a new record's default
    // The curve's top of 1 times meshHeightMultiplier 4 times uniformScale 5 gives 20.
    EXPECT_FLOAT_EQ(d.terrainData.maxHeight(), 20.0f);
    EXPECT_FLOAT_EQ(d.terrainData.minHeight(), 0.0f);
    // The kind holds the plant's name from the record, not its shape, which is "rock".
    EXPECT_EQ(d.vegetationData.multiSortVegetation.at(1).kind, "b");
    EXPECT_FLOAT_EQ(d.textureData.skyColor.b, 0x33 / 255.0f);
    // The bands colour the terrain as written: the material's own colour, which multiplies
    // them, stays white.
    ASSERT_TRUE(d.textureData.terrainMaterial->heightBanded);
    EXPECT_EQ(d.textureData.terrainMaterial->color, glm::vec4(1.0f));
    EXPECT_EQ(d.textureData.terrainMaterial->bands.colors.at(0), glm::vec3(0.0f, 1.0f, 0.0f));
    // A record without road paint gets the light road, the orange rim and red obstacles.
    const game::TextureData defaults;
    // Compared with a default-constructed TextureData, so the test follows the defaults when they
    // are repainted.
    EXPECT_EQ(d.textureData.roadColor, defaults.roadColor);
    EXPECT_EQ(d.textureData.rimColor, defaults.rimColor);
    EXPECT_EQ(d.textureData.obstacleColor, defaults.obstacleColor);
}

TEST(NoiseData, EditClampsLacunarityAndOctaves) {
    game::NoiseData n;
    n.lacunarity = 0.5f;
    n.octaves = -2;
    // The edit clamp is looser than the loader: it settles octaves at 0, a value that a file is
    // refused for.
    n.OnValidate();
    EXPECT_FLOAT_EQ(n.lacunarity, 1.0f);
    EXPECT_EQ(n.octaves, 0);
}

TEST(WorldCatalog, BadDataNamesFileWorldAndField) {
    struct Case {
        const char* field;
        std::function<void(json&)> breakIt;
    };
    // Each entry pairs the field path expected in the message with an edit that spoils a valid
    // record. Repeated paths cover different faults: octaves of 0 is out of range and 2.5 is not
    // whole, while the probabilities are first too few for two plants and then falling.
    const Case cases[] = {
        {"noiseData.octaves", [](json& w) { w["noiseData"]["octaves"] = 0; }},
        {"noiseData.octaves", [](json& w) { w["noiseData"]["octaves"] = 2.5; }},
        {"terrainData.mapChunkSize", [](json& w) { w["terrainData"]["mapChunkSize"] = 1; }},
        {"terrainData.uniformScale", [](json& w) { w["terrainData"]["uniformScale"] = 0; }},
        {"terrainData.meshHeightCurve", [](json& w) { w["terrainData"]["meshHeightCurve"] = json::parse("[[0.5, 0], [0.2, 1]]"); }},
        {"vegetationData.multiAddedProbabilities", [](json& w) { w["vegetationData"]["multiAddedProbabilities"] = {1.0}; }},
        {"vegetationData.multiAddedProbabilities", [](json& w) { w["vegetationData"]["multiAddedProbabilities"] = {0.8, 0.2}; }},
        {"vegetationData.floorAddedProbabilitiesSecond", [](json& w) {
             // Adds a plant list without its probabilities; the message must name the missing
             // partner, not the list that was added.
             w["vegetationData"]["floorBasedVegetationSecond"] = {"a"};
         }},
        {"vegetationData.floorBasedStartHeights", [](json& w) { w["vegetationData"]["floorBasedStartHeights"] = {0.0, 0.7, 0.4}; }},
        {"textureData.bands", [](json& w) { w["textureData"]["bands"][1]["start"] = -1; }},
        {"textureData.bands.0.color", [](json& w) { w["textureData"]["bands"][0]["color"] = "green"; }},
        {"vegetationData.radius", [](json& w) { w["vegetationData"]["radius"] = 0; }},
        {"vegetationData.multiSortVegetation", [](json& w) { w["vegetationData"]["multiSortVegetation"] = {"a", "zzz"}; }},
        {"plants.1.shape", [](json& w) { w["plants"][1]["shape"] = "teapot"; }},
        {"terrainData.mapChunkSise", [](json& w) { w["terrainData"]["mapChunkSise"] = 9; }},
        {"currency", [](json& w) { w["currency"] = 3; }},
        {"textureData.rimColor", [](json& w) { w["textureData"]["rimColor"] = "#ff704"; }},
        {"textureData.obstacleColor", [](json& w) { w["textureData"]["obstacleColor"] = "#f8f9fc"; }},
        {"textureData.obstacleColor", [](json& w) {
             // The rim is set as well so that the case does not lean on its default. The two
             // colours differ by 13, 30 and 36 out of 255, a distance of about 0.19.
             w["textureData"]["rimColor"] = "#ff7043";
             w["textureData"]["obstacleColor"] = "#f2521f";
         }},
    };
    for (const Case& c : cases) {
        json w = ValidWorld();
        c.breakIt(w);
        std::string error = ParseError(w);
        EXPECT_NE(error.find("assets/worlds.json"), std::string::npos) << error;
        EXPECT_NE(error.find("world 0 \"Test\""), std::string::npos) << error;
        // The closing quote and colon force a match on the whole path. A negative start in the
        // second band must therefore be reported as textureData.bands, and a longer path such as
        // one ending in the band's index would fail.
        EXPECT_NE(error.find(std::string("world 0 \"Test\": field \"") + c.field + "\": "), std::string::npos)
            << c.field << " | " << error;
    }
}

TEST(WorldCatalog, UnreadableOrMalformedFileIsReported) {
    std::vector<game::Data> worlds;
    std::string error;
    EXPECT_FALSE(WorldCatalog::Load("/nonexistent/worlds.json", worlds, error));
    EXPECT_NE(error.find("/nonexistent/worlds.json"), std::string::npos);
    // The text breaks off inside the array; this must come back as false with a message, as an
    // escaping exception would fail the test.
    EXPECT_FALSE(WorldCatalog::Parse("{\"worlds\": [", "worlds.json", worlds, error));
    EXPECT_NE(error.find("worlds.json"), std::string::npos);
    EXPECT_FALSE(WorldCatalog::Parse("{\"worlds\": []}", "worlds.json", worlds, error));
    json paid = ValidWorld();
    // The record is otherwise valid, so the price of the only world is what gets it refused.
    paid["cost"] = 100;
    EXPECT_FALSE(WorldCatalog::Parse(json{{"worlds", {paid}}}.dump(), "worlds.json", worlds, error));
    EXPECT_NE(error.find("cost"), std::string::npos) << error;
}

// A clean engine with physics for each world test, the shipped worlds at hand, and helpers
// that set up the map generator, chunk manager and vegetation handler on one object.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/world/EndlessTerrain.h"
#include "game/world/MapGenerator.h"
#include "game/world/PlantTemplates.h"
#include "game/world/VegetationHandler.h"
#include "game/world/WorldCatalog.h"

// gtest builds a new fixture object for each test, but the engine and the game's static pointers
// are shared by the whole process, so they are reset by hand on both sides of a test.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
        engine::Random::Seed(1234);
        engine::Log::BeginCapture();
    }
    void TearDown() override {
        engine::Log::EndCapture();
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        // Statics outlive the test; left set, they would still point at this test's components
        // when the next one starts.
        game::VegetationHandler::instance = nullptr;
        game::EndlessTerrain::instance = nullptr;
        game::EndlessTerrain::mapGenerator = nullptr;
    }
    // Every frame is given exactly one fixed step, so results do not depend on the machine's
    // speed.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(engine::Time::fixedDeltaTime);
    }
    // Loads anew on each call, so a test may change its copy. A failed load marks the test as
    // failed but still returns the list.
    static std::vector<game::Data> ShippedWorlds() {
        std::vector<game::Data> worlds;
        std::string error;
        EXPECT_TRUE(game::WorldCatalog::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/worlds.json", worlds, error))
            << error;
        return worlds;
    }

    // The generators of one world on a fresh object, loaded with a fixed terrain seed.
    struct Rig {
        engine::GameObject* object = nullptr;
        game::MapGenerator* map = nullptr;
        game::EndlessTerrain* terrain = nullptr;
        // Stays null when MakeRig is called without vegetation.
        game::VegetationHandler* vegetation = nullptr;
    };
    static Rig MakeRig(game::Data& world, int seed = 7, bool withVegetation = true) {
        Rig rig;
        rig.object = engine::GameObject::Create("Generators");
        rig.map = rig.object->AddComponent<game::MapGenerator>();
        rig.terrain = rig.object->AddComponent<game::EndlessTerrain>();
        if (withVegetation) {
            game::PlantTemplates::Build(world);
            rig.vegetation = rig.object->AddComponent<game::VegetationHandler>();
            game::VegetationHandler::instance = rig.vegetation;
            // These values are static, so a second rig with vegetation replaces those of the
            // first. They are filled in before StartMe runs.
            game::VegetationHandler::vegetationData = world.vegetationData;
            game::VegetationHandler::minHeight = world.terrainData.minHeight();
            game::VegetationHandler::maxHeight = world.terrainData.maxHeight();
            rig.vegetation->StartMe();
        }
        rig.map->terrainData = world.terrainData;
        rig.map->noiseData = world.noiseData;
        rig.map->textureData = world.textureData;
        // Comes after the three data assignments, so the generator is initialised with this
        // world's settings, and before the terrain starts. Equal seeds are what make rigs
        // comparable between runs.
        rig.map->InitializeWithSeed(seed);
        rig.terrain->StartMe();
        rig.terrain->InitializeTerrain(world.fullFoV);
        return rig;
    }
};

// A small run scene for tests: the game manager stand-in, the placement with the real
// templates, and a follower transform; the engine is reset per test.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/scene/GameplayScene.h"
#include "game/scene/ServiceSetup.h"
#include "game/track/PathFollow.h"

class GameplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Random::Seed(7);
        game::ServiceSetup::InstallForTests();
        game::Mess::instance = &mess;
        game::TimeHandler::instance = nullptr;
        mess.isPlaying = false;
        mess.isPaused = false;
    }
    void TearDown() override {
        engine::FrameLoop::Reset();
        game::ServiceSetup::Shutdown();
        game::Mess::instance = nullptr;
        game::PlacingHandler::instance = nullptr;
        game::PathFollow::instance = nullptr;
    }
    static void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(dt);
    }
    // A placement with the game's templates, started as the game manager would.
    game::PlacingHandler* MakePlacing() {
        templates = game::GameplayScene::MakeTemplates();
        auto* ph = engine::GameObject::Create("PlacingHandler")->AddComponent<game::PlacingHandler>();
        ph->obstaclesOnBeat = {templates.staticBlock, templates.spin, templates.slide, templates.swing, templates.slap};
        ph->obstaclesHalfBeat = ph->obstaclesOnBeat;
        ph->coins = {templates.coin};
        ph->gems = {templates.gem};
        Frames(1);
        ph->StartMe();
        return ph;
    }
    // A straight road along z, one point every 0.21 units.
    static std::vector<glm::vec3> Straight(int n, float z0 = 0.0f) {
        std::vector<glm::vec3> pts;
        for (int i = 0; i < n; ++i) pts.emplace_back(0.0f, 0.0f, z0 + 0.21f * static_cast<float>(i));
        return pts;
    }

    game::Mess mess;
    game::GameplayScene::Templates templates;
};

// A small track scene for tests: the path object (path creator, road builder, mesh filter),
// the follower with its body, and stand-ins for the game manager and the time multiplier.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshFilter.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"
#include "game/track/BezierPath.h"
#include "game/track/PathCreator.h"
#include "game/track/PathFollow.h"
#include "game/track/RoadCreator.h"

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Random::Seed(1234);
        game::Mess::instance = &mess;
        mess.isPlaying = false;
    }
    void TearDown() override {
        engine::FrameLoop::Reset();
        game::Mess::instance = nullptr;
        game::TimeHandler::instance = nullptr;
        game::PathFollow::instance = nullptr;
        game::RoadCreator::path = nullptr;
    }

    static void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(dt);
    }

    // Builds the track objects and runs their start; the road is not laid yet.
    void Build(int pathSegments = 5, std::function<float(float, float)> height = {}) {
        engine::GameObject* pathObject = engine::GameObject::Create("Path");
        pathObject->AddComponent<engine::MeshFilter>();
        pc = pathObject->AddComponent<game::PathCreator>();
        rc = pathObject->AddComponent<game::RoadCreator>();
        pc->fallbackPathSegments = pathSegments;
        pc->heightAt = height ? std::move(height) : [](float x, float z) { return 0.02f * x + 0.01f * z; };
        engine::GameObject* follower = engine::GameObject::Create("Follower");
        follower->layer = 9;
        body = follower->AddComponent<engine::RigidBody>();
        body->SetUseGravity(false);
        pf = follower->AddComponent<game::PathFollow>();
        Frames(1);
        pc->StartMe();
        rc->StartMe();
        pf->StartMe();
    }

    // Lays a road, as the game manager's Generate does.
    void Lay() { pc->CreatePath(); }

    game::Mess mess;
    game::PathCreator* pc = nullptr;
    game::RoadCreator* rc = nullptr;
    game::PathFollow* pf = nullptr;
    engine::RigidBody* body = nullptr;
};

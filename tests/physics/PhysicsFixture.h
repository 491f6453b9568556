// A clean engine and physics settings for each test, with helpers that build bodies and
// colliders and a probe that records the contact and trigger callbacks it receives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

// Gives physics tests a freshly reset engine, ready-made objects and a record of callbacks. A test
// builds objects with Box and Ball, advances the world with Steps, then reads what the ball met
// through ProbeOf and Count. Box adds no rigid body, so its collider is static unless a body sits
// above it, while Ball carries its own body and probe. Positions are centres and box sizes are
// full edge lengths.
struct ContactProbe : engine::ComponentT<ContactProbe> {
    BEATROLL_COMPONENT(ContactProbe)
    struct Entry {
        bool trigger;
        std::string other;
        glm::vec3 point;
        glm::vec3 normal;
    };
    std::vector<Entry> entries;
    void OnCollisionEnter(const engine::Collision& c) override {
        // Only the first contact point is kept. The name is stored as a string, so an entry can
        // still be counted after the other object is destroyed.
        entries.push_back({false, c.gameObject->name, c.GetContact(0).point, c.GetContact(0).normal});
    }
    void OnTriggerEnter(engine::Collider* other) override {
        // A trigger callback brings no contact geometry, so point and normal are zero
        // placeholders.
        entries.push_back({true, other->gameObject()->name, glm::vec3(0.0f), glm::vec3(0.0f)});
    }
    int Count(bool trigger, const std::string& other) const {
        int n = 0;
        for (const auto& e : entries) n += e.trigger == trigger && e.other == other;
        return n;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
    }
    // Settings such as Physics::queriesHitTriggers are static and would otherwise carry over from
    // a test that changes them.
    void TearDown() override {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
    }
    // Frames of exactly one fixed step each.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(engine::Time::fixedDeltaTime);
    }
    // The layer is an index, not a mask; queries select it with 1 << layer.
    static engine::GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = 0,
                                   bool trigger = false) {
        auto* go = engine::GameObject::Create(name);
        go->layer = layer;
        go->transform()->SetPosition(pos);
        auto* c = go->AddComponent<engine::BoxCollider>();
        c->SetSize(size);
        c->SetTrigger(trigger);
        return go;
    }
    // A dynamic ball with a probe; gravity off unless asked.
    static engine::GameObject* Ball(const std::string& name, glm::vec3 pos, float radius = 0.112f, int layer = 0,
                                    bool gravity = false) {
        auto* go = engine::GameObject::Create(name);
        go->layer = layer;
        go->transform()->SetPosition(pos);
        go->AddComponent<engine::SphereCollider>()->SetRadius(radius);
        auto* rb = go->AddComponent<engine::RigidBody>();
        rb->SetUseGravity(gravity);
        go->AddComponent<ContactProbe>();
        return go;
    }
    // Only Ball attaches a probe, so this is meant for objects made by it.
    static ContactProbe* ProbeOf(engine::GameObject* go) { return go->GetComponent<ContactProbe>(); }
};

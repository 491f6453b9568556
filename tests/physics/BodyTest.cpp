// Rigid bodies: free fall, forces, velocity writes, sleeping, caps, determinism.
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

TEST_F(PhysicsTest, FreeFallCoversTheStepIntegratedDistance) {
    GameObject* ball = Ball("ball", {0, 100, 0}, 0.5f, 0, true);
    constexpr int n = 50;
    Steps(n);
    // Semi-implicit Euler at 50 Hz: after n steps the fall is g·dt²·n(n+1)/2.
    const double dt = 0.02, g = 9.81;
    // The sum 1 + 2 + ... + 50 is 1275, so the fall is 9.81 · 0.0004 · 1275, about 5.003 units.
    // The exact curve gives 4.905, far outside the tolerance, so this pins the order of
    // integration: velocity first, then position.
    const double expected = g * dt * dt * n * (n + 1) / 2.0;
    EXPECT_NEAR(100.0 - ball->transform()->position().y, expected, 1e-3);
    EXPECT_NEAR(ball->GetComponent<RigidBody>()->velocity().y, -g * dt * n, 1e-3);
}

TEST_F(PhysicsTest, GravitySwitchAndTimeScaleZeroFreezeTheFall) {
    GameObject* ball = Ball("ball", {0, 10, 0}, 0.5f, 0, false);
    Steps(20);
    EXPECT_FLOAT_EQ(ball->transform()->position().y, 10.0f);
    ball->GetComponent<RigidBody>()->SetUseGravity(true);
    // timeScale is shared by the whole program. The checks up to its reset are EXPECTs, so a
    // failure does not skip the line that sets it back to 1.
    Time::timeScale = 0.0f;
    Steps(20);
    EXPECT_FLOAT_EQ(ball->transform()->position().y, 10.0f) << "no steps while frozen";
    Time::timeScale = 1.0f;
    Steps(1);
    EXPECT_LT(ball->transform()->position().y, 10.0f);
}

struct ForceCase {
    ForceMode mode;
    bool relative;
    glm::vec3 expectedVelocity;  // after one step, mass 2, object turned 90° about y
};

class Forces : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(Forces, ModesChangeVelocityAsDocumented) {
    const ForceCase c = GetParam();
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f);
    // The turn must show only in the relative case; the others expect motion along world z in
    // spite of it.
    ball->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    auto* rb = ball->GetComponent<RigidBody>();
    rb->SetMass(2.0f);
    Steps(1);
    if (c.relative) rb->AddRelativeForce({0, 0, 10}, c.mode);
    else rb->AddForce({0, 0, 10}, c.mode);
    Steps(1);
    glm::vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.expectedVelocity.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expectedVelocity.y, 1e-4f);
    EXPECT_NEAR(v.z, c.expectedVelocity.z, 1e-4f);
}

// With force 10, mass 2 and a step of 0.02 s, Force gives 10 / 2 · 0.02 = 0.1, Acceleration leaves
// out the mass and gives 0.2, Impulse leaves out the time and gives 5, and VelocityChange leaves
// out both and gives 10.
INSTANTIATE_TEST_SUITE_P(Physics, Forces,
                         ::testing::Values(ForceCase{ForceMode::Force, false, {0, 0, 0.1f}},
                                           ForceCase{ForceMode::Acceleration, false, {0, 0, 0.2f}},
                                           ForceCase{ForceMode::Impulse, false, {0, 0, 5.0f}},
                                           ForceCase{ForceMode::VelocityChange, false, {0, 0, 10.0f}},
                                           // own z turned 90° about y is world x
                                           ForceCase{ForceMode::Impulse, true, {5.0f, 0, 0}}));

TEST_F(PhysicsTest, TorqueSpinsAndIsCappedByMaxAngularVelocity) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    Steps(1);
    rb->AddTorque({0, 5000, 0});
    Steps(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), rb->maxAngularVelocity(), 1e-3f);
    rb->SetMaxAngularVelocity(2.0f);
    // No step runs between this write and the read below, so the cap must already hold without
    // one, turning 50 into 2.
    rb->SetAngularVelocity({0, 50, 0});
    EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, VelocityWriteMovesTheBodyAndDragSlowsIt) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    rb->SetVelocity({0, 0, 8.4f});
    Steps(50);
    EXPECT_NEAR(ball->transform()->position().z, 8.4f, 1e-3f);
    rb->SetDrag(1.0f);
    Steps(1);
    // Drag divides the speed by 1 + drag · dt: 8.4 / 1.02 is about 8.235. Multiplying by 0.98
    // would give 8.232, which the tolerance tells apart.
    EXPECT_NEAR(rb->velocity().z, 8.4f / 1.02f, 1e-3f);
}

TEST_F(PhysicsTest, FastBallSlidesAlongTheGroundItRestsOn) {
    Box("ground", {0, -0.5f, 0}, {10, 1, 60});
    GameObject* ball = Ball("ball", {0, 0.112f, -25}, 0.112f, 0, true);
    auto* rb = ball->GetComponent<RigidBody>();
    Steps(5);
    rb->SetFreezeRotation(true);
    rb->SetVelocity({0, 0, 21});
    Steps(50);
    // One second at 21 would end at z = -4 without any loss; asking only for more than -10 leaves
    // room for friction but not for a ball that catches on the ground.
    EXPECT_GT(ball->transform()->position().z, -25.0f + 15.0f) << "the ground does not hold the ball back";
    EXPECT_NEAR(ball->transform()->position().y, 0.112f, 0.02f);
}

TEST_F(PhysicsTest, BodyAtRestSleepsAndWakesOnWriteOrWakeUp) {
    Box("ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* ball = Ball("ball", {0, 0.5f, 0}, 0.5f, 0, true);
    auto* rb = ball->GetComponent<RigidBody>();
    Steps(10);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    // The wake-up is checked before any step, so AddForce must wake the body at the call.
    rb->AddForce({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(1);
    EXPECT_GT(ball->transform()->position().z, 0.0f);
}

TEST_F(PhysicsTest, BodyPositionedEveryStepNeverSleeps) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    // 300 steps are 6 s, longer than the resting ball in the test above gets to fall asleep, and
    // the motion is only 0.001 per step. The first write even repeats the starting position.
    for (int i = 0; i < 300; ++i) {
        rb->SetPosition({0.0f, 0.0f, 0.001f * static_cast<float>(i)});
        Steps(1);
        ASSERT_FALSE(rb->IsSleeping()) << "step " << i;
    }
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndForces) {
    GameObject* block = Box("block", {0, 5, 0}, {1, 1, 1});
    auto* rb = block->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    // The push must be dropped, not kept for later: applied after the switch to dynamic, a speed
    // of 100 would lift the block well above 5 instead of letting it fall.
    rb->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    Steps(20);
    EXPECT_FLOAT_EQ(block->transform()->position().y, 5.0f);
    rb->SetKinematic(false);  // becomes dynamic and falls
    Steps(10);
    EXPECT_LT(block->transform()->position().y, 5.0f);
}

// A small scene with falling boxes and balls, spinning shards and a moving kinematic block.
uint64_t RunScene() {
    FrameLoop::Reset();
    Physics::ResetSettings();
    Physics::Install();
    // The second run needs the same seed, or its positions, rotations and torques would come from
    // further along the random sequence.
    Random::Seed(1234);
    auto* ground = GameObject::Create("ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    for (int i = 0; i < 12; ++i) {
        auto* go = GameObject::Create("piece");
        // Values in braces are evaluated left to right, so x is drawn before z on every compiler.
        // The heights run from 1.0 to 7.6.
        go->transform()->SetPosition({Random::Range(-2.0f, 2.0f), 1.0f + 0.6f * static_cast<float>(i), Random::Range(-2.0f, 2.0f)});
        go->transform()->SetRotation(Random::RotationUniform());
        if (i % 2) go->AddComponent<SphereCollider>()->SetRadius(0.25f);
        else go->AddComponent<BoxCollider>()->SetSize({0.4f, 0.3f, 0.5f});
        auto* rb = go->AddComponent<RigidBody>();
        rb->AddTorque({Random::Value(), Random::Value(), Random::Value()});
    }
    auto* block = GameObject::Create("block");
    block->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    block->AddComponent<RigidBody>()->SetKinematic(true);
    for (int s = 0; s < 200; ++s) {
        // The block travels from x = -3 to 2.97, right across the area above which the pieces
        // start, so it can push those that have landed.
        block->transform()->SetPosition({-3.0f + 0.03f * static_cast<float>(s), 0.5f, 0});
        FrameLoop::Frame(Time::fixedDeltaTime);
    }
    return Physics::StateHash();
}

TEST_F(PhysicsTest, SameInputsGiveTheSameStateHash) {
    const uint64_t first = RunScene();
    const uint64_t second = RunScene();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, 1469598103934665603ull) << "the hash covers the bodies";
}

}  // namespace

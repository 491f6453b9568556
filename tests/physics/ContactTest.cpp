// Contact and trigger callbacks: layers, once per pair, triggers, child colliders, tunnelling.
#include "PhysicsFixture.h"

using namespace engine;

namespace {

struct LayerCase {
    int ballLayer;
    int wallLayer;
    bool ignore;  // IgnoreLayerCollision(ballLayer, wallLayer) before the run
    bool expectContact;
};

class LayerPairs : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerPairs, ContactFollowsTheCollisionMatrix) {
    const LayerCase c = GetParam();
    Physics::IgnoreLayerCollision(LayerMask::kPlayerPath, LayerMask::kCollectable);  // the game's own set-up
    if (c.ignore) Physics::IgnoreLayerCollision(c.ballLayer, c.wallLayer);
    Box("wall", {0, 0, 1}, {2, 2, 0.2f}, c.wallLayer);
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.112f, c.ballLayer);
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 5});
    Steps(20);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "wall"), c.expectContact ? 1 : 0);
    // Without a contact the ball flies on through the wall.
    EXPECT_EQ(ball->transform()->position().z > 1.0f, !c.expectContact);
}

INSTANTIATE_TEST_SUITE_P(Physics, LayerPairs,
                         ::testing::Values(LayerCase{0, 0, false, true}, LayerCase{8, 10, false, true},
                                           LayerCase{8, 10, true, false}, LayerCase{10, 8, true, false},
                                           LayerCase{9, 11, false, false}, LayerCase{8, 11, false, true},
                                           LayerCase{31, 0, true, false}, LayerCase{31, 30, false, true}));

TEST(LayerNames, NamesNumbersAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("PlayerRoll"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("PlayerPath"), 9);
    EXPECT_EQ(LayerMask::NameToLayer("Collectable"), 11);
    EXPECT_EQ(LayerMask::NameToLayer("nothing"), -1);
    EXPECT_EQ(LayerMask::GetMask({"Default", "Collectable", "nothing"}), (1 << 0) | (1 << 11));
    EXPECT_FALSE(LayerMask::SetLayerName(8, "Other"));   // built-in
    EXPECT_FALSE(LayerMask::SetLayerName(10, "Road"));   // the road's layer stays unnamed
    EXPECT_TRUE(LayerMask::SetLayerName(20, "Scenery"));
    EXPECT_EQ(LayerMask::NameToLayer("Scenery"), 20);
    EXPECT_FALSE(LayerMask::SetLayerName(21, "Scenery"));  // names stay unique
    EXPECT_TRUE(LayerMask::SetLayerName(20, ""));
    EXPECT_EQ(LayerMask::NameToLayer("Scenery"), -1);
    EXPECT_EQ(LayerMask::LayerToName(99), "");
}

TEST_F(PhysicsTest, MatrixIsSymmetricAndResets) {
    Physics::IgnoreLayerCollision(3, 7);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 3));
    EXPECT_EQ(Physics::GetLayerCollisionMask(3) & (1 << 7), 0);
    Physics::IgnoreLayerCollision(7, 3, false);
    EXPECT_TRUE(Physics::LayersCollide(3, 7));
    Physics::IgnoreLayerCollision(3, 99);  // out of range: ignored
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 99));
}

// A ball pushed into a trigger and a solid box in turn, then moved out and back.
TEST_F(PhysicsTest, EnterFiresOncePerPairAndAgainAfterSeparation) {
    Box("wall", {0, 0, 0}, {1, 1, 1});
    GameObject* ball = Ball("ball", {0, 0.6f, 0}, 0.2f);  // resting on top, touching
    auto* rb = ball->GetComponent<RigidBody>();
    Steps(30);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "wall"), 1) << "a lasting touch is one enter";
    rb->Teleport({0, 3, 0});
    Steps(3);
    rb->Teleport({0, 0.65f, 0});
    Steps(3);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "wall"), 2) << "touching again after parting is a new enter";
}

TEST_F(PhysicsTest, BothSidesHearOfTheContact) {
    GameObject* wall = Box("wall", {0, 0, 1}, {2, 2, 0.2f});
    auto* wallProbe = wall->AddComponent<ContactProbe>();
    GameObject* ball = Ball("ball", {0, 0, 0});
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 4});
    Steps(20);
    ASSERT_EQ(wallProbe->Count(false, "ball"), 1);
    ASSERT_EQ(ProbeOf(ball)->Count(false, "wall"), 1);
    // Normals point from the other collider towards the receiver; the point lies on the wall's face.
    EXPECT_LT(ProbeOf(ball)->entries[0].normal.z, -0.9f);
    EXPECT_GT(wallProbe->entries[0].normal.z, 0.9f);
    EXPECT_NEAR(ProbeOf(ball)->entries[0].point.z, 0.9f, 0.02f);
}

TEST_F(PhysicsTest, TriggerReportsOverlapAndLetsThrough) {
    GameObject* coin = Box("coin", {0, 0, 1}, {0.3f, 0.3f, 0.3f}, LayerMask::kCollectable, true);
    auto* coinProbe = coin->AddComponent<ContactProbe>();
    GameObject* ball = Ball("ball", {0, 0, 0});
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 4});
    Steps(30);
    EXPECT_EQ(ProbeOf(ball)->Count(true, "coin"), 1);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "coin"), 0);
    EXPECT_EQ(coinProbe->Count(true, "ball"), 1);
    EXPECT_GT(ball->transform()->position().z, 2.0f);
    EXPECT_NEAR(ball->GetComponent<RigidBody>()->velocity().z, 4.0f, 1e-4f);
}

// Obstacles: the solid part is a child of the object with the component the ball looks for.
TEST_F(PhysicsTest, ChildColliderOfABodyReportsToTheBodyObjectToo) {
    GameObject* obstacle = GameObject::Create("obstacle");
    obstacle->transform()->SetPosition({0, 0, 2});
    obstacle->AddComponent<RigidBody>()->SetKinematic(true);
    auto* rootProbe = obstacle->AddComponent<ContactProbe>();
    GameObject* log = Box("log", {0, 0, 2}, {2, 0.3f, 0.05f});
    log->transform()->SetParent(obstacle->transform());
    auto* logProbe = log->AddComponent<ContactProbe>();
    GameObject* ball = Ball("ball", {0, 0, 0});
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 5});
    Steps(25);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "log"), 1);
    EXPECT_EQ(logProbe->Count(false, "ball"), 1);
    EXPECT_EQ(rootProbe->Count(false, "ball"), 1);
    EXPECT_EQ(log->GetComponent<BoxCollider>()->attachedRigidbody(), obstacle->GetComponent<RigidBody>());
}

TEST_F(PhysicsTest, DisabledComponentsAndInactiveCollidersGetNothing) {
    GameObject* wall = Box("wall", {0, 0, 1}, {2, 2, 0.2f});
    GameObject* ball = Ball("ball", {0, 0, 0});
    ProbeOf(ball)->SetEnabled(false);
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 5});
    Steps(25);
    EXPECT_GT(ball->transform()->position().z, 1.5f) << "a disabled collider stops nothing";
    ProbeOf(ball)->SetEnabled(true);
    EXPECT_TRUE(ProbeOf(ball)->entries.empty());
}

// The road's box (a kinematic body the game keeps awake) flattens plants that appear under it.
TEST_F(PhysicsTest, AwakeKinematicBodyMeetsStaticCollidersAndSleepingOneDoesNot) {
    GameObject* road = Box("road", {0, 0, 0}, {2, 0.3f, 4}, LayerMask::kRoad);
    auto* roadBody = road->AddComponent<RigidBody>();
    roadBody->SetKinematic(true);
    auto* roadProbe = road->AddComponent<ContactProbe>();
    Steps(200);  // 4 s without motion: asleep
    ASSERT_TRUE(roadBody->IsSleeping());
    Box("plant", {0.5f, 0.2f, 1}, {0.2f, 0.6f, 0.2f});
    Steps(5);
    EXPECT_EQ(roadProbe->Count(false, "plant"), 0);
    roadBody->WakeUp();
    Steps(2);
    EXPECT_EQ(roadProbe->Count(false, "plant"), 1);
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformHitsTheBall) {
    GameObject* ball = Ball("ball", {0, 0, 0});
    GameObject* block = Box("block", {-2, 0, 0}, {0.5f, 0.5f, 0.5f});
    block->AddComponent<RigidBody>()->SetKinematic(true);
    for (int i = 0; i < 30; ++i) {
        block->transform()->SetPosition({-2.0f + 0.1f * static_cast<float>(i), 0, 0});
        Steps(1);
    }
    EXPECT_EQ(ProbeOf(ball)->Count(false, "block"), 1);
    EXPECT_GT(ball->GetComponent<RigidBody>()->velocity().x, 0.5f) << "the moving block pushes the ball";
}

// Collects what it overlaps, as the ball does with coins.
struct Collector : ComponentT<Collector> {
    BEATROLL_COMPONENT(Collector)
    int collected = 0;
    void OnTriggerEnter(Collider* other) override {
        ++collected;
        Destroy(other->gameObject());
    }
};

TEST_F(PhysicsTest, DestroyInCallbackStopsFurtherCallbacks) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.3f);
    auto* collector = ball->AddComponent<Collector>();
    GameObject* coin = Box("coin", {0, 0, 0.35f}, {0.3f, 0.3f, 0.3f}, LayerMask::kCollectable, true);
    auto* coinProbe = coin->AddComponent<ContactProbe>();
    Handle<GameObject> coinHandle(coin);
    Steps(2);
    EXPECT_EQ(collector->collected, 1);
    EXPECT_FALSE(coinHandle) << "destroyed at the end of the frame";
    (void)coinProbe;  // gone with its object; its side was skipped or delivered before the destroy
}

// ---- no tunnelling --------------------------------------------------------------------------

// The ball at the game's top speed: 21 units per second, 0.42 units per step.
constexpr float kTopSpeed = 21.0f;
constexpr float kStep = kTopSpeed * 0.02f;

TEST_F(PhysicsTest, FastBallDrivenByVelocityStopsAtAThinObstacle) {
    Box("obstacle", {0, 0, 3.17f}, {1.5f, 1.0f, 0.05f});
    GameObject* ball = Ball("ball", {0, 0, 0});
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, kTopSpeed});
    Steps(30);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "obstacle"), 1);
    EXPECT_LT(ball->transform()->position().z, 3.17f);
}

// Steering writes the ball's position every step; it passes obstacles and coins between two
// discrete positions, and the sweep still reports each once.
class WrittenPath : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(WrittenPath, BallMovedByPositionWritesMissesNoObstacleOrCoin) {
    const float offset = GetParam();  // where the thin things sit between two written positions
    Box("obstacle", {0, 0, 2.0f + offset}, {1.5f, 1.0f, 0.05f});
    Box("coin", {0, 0, 4.0f + offset}, {0.05f, 0.05f, 0.05f}, LayerMask::kCollectable, true);
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.112f, LayerMask::kPlayerRoll);
    for (int i = 1; i <= 20; ++i) {
        ball->GetComponent<RigidBody>()->SetPosition({0, 0, kStep * static_cast<float>(i)});
        Steps(1);
    }
    EXPECT_EQ(ProbeOf(ball)->Count(false, "obstacle"), 1);
    EXPECT_EQ(ProbeOf(ball)->Count(true, "coin"), 1);
}

INSTANTIATE_TEST_SUITE_P(Physics, WrittenPath, ::testing::Values(0.0f, 0.1f, 0.21f, 0.3f, 0.4f));

TEST_F(PhysicsTest, TeleportIsNotSwept) {
    Box("obstacle", {0, 0, 1}, {1.5f, 1.0f, 0.05f});
    GameObject* ball = Ball("ball", {0, 0, 0});
    Steps(1);
    ball->GetComponent<RigidBody>()->Teleport({0, 0, 2});
    Steps(3);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "obstacle"), 0);
}

}  // namespace

namespace {

TEST_F(PhysicsTest, ReenabledColliderTouchesAnew) {
    GameObject* wall = Box("wall", {0, 0, 0}, {1, 1, 1});
    GameObject* ball = Ball("ball", {0, 0.6f, 0}, 0.2f);
    Steps(3);
    ASSERT_EQ(ProbeOf(ball)->Count(false, "wall"), 1);
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    wall->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(3);
    EXPECT_EQ(ProbeOf(ball)->Count(false, "wall"), 2);
}

// A body switched off leaves its colliders static: they still stop others, but no longer move.
TEST_F(PhysicsTest, DisabledBodyLeavesItsCollidersStatic) {
    GameObject* ball = Ball("ball", {0, 5, 0}, 0.5f, 0, true);
    auto* rb = ball->GetComponent<RigidBody>();
    Steps(5);
    ASSERT_EQ(ball->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    rb->SetEnabled(false);
    const float y = ball->transform()->position().y;
    Steps(10);
    EXPECT_FLOAT_EQ(ball->transform()->position().y, y);
    EXPECT_EQ(ball->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
    rb->SetEnabled(true);
    Steps(5);
    EXPECT_LT(ball->transform()->position().y, y);
}

}  // namespace

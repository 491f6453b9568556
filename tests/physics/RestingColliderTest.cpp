// Static colliders that stood still through a step rest outside it: whatever then changes
// their place, size or owner must still reach Bullet, and contacts with them stay the same.
#include <functional>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Where a ray straight down through (x, z) first meets the box, or NaN when it misses.
float TopAt(float x, float z, QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide) {
    // The ray starts at height 100, so surfaces under test must lie below that. Triggers count
    // unless the caller asks otherwise, which lets a box be found whether or not it is one.
    RaycastHit hit;
    if (!Physics::Raycast({x, 100, z}, {0, -1, 0}, hit, Physics::kInfinity, Physics::kAllLayers, triggers))
        return std::numeric_limits<float>::quiet_NaN();
    return hit.point.y;
}

struct Change {
    const char* label;
    // Runs after the box has come to rest; it may change the parent, the box or both.
    std::function<void(GameObject* parent, GameObject* box)> apply;
    glm::vec2 probe;  // (x, z) of the ray
    float top;        // expected first hit height; NaN for none
    bool ignoreTriggers = false;
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.label; }

class RestingChange : public PhysicsTest, public ::testing::WithParamInterface<Change> {};

// NaN is unequal even to itself, so a miss has to be tested with isnan and not by comparison.
const float kMiss = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// The first check proves that the box is in the world at its start, so a later miss cannot come
// from a box that never joined. Exactly one step follows the change, which makes a delayed update
// fail.
TEST_P(RestingChange, ReachesTheWorldAtTheNextStep) {
    const Change& k = GetParam();
    GameObject* parent = GameObject::Create("parent");
    GameObject* box = Box("box", {0, 0, 0}, {1, 1, 1});
    box->transform()->SetParent(parent->transform());
    Steps(3);  // long at rest
    ASSERT_NEAR(TopAt(0, 0), 0.5f, 0.02f);

    k.apply(parent, box);
    Steps(1);
    const float top = TopAt(k.probe.x, k.probe.y,
                            k.ignoreTriggers ? QueryTriggerInteraction::Ignore : QueryTriggerInteraction::Collide);
    if (std::isnan(k.top)) EXPECT_TRUE(std::isnan(top)) << k.label << ": hit at " << top;
    else EXPECT_NEAR(top, k.top, 0.02f) << k.label;
}

// Each probe is placed where a stale box would give another answer. Scaling by 4 makes the half
// size 2, so the ray at x 1.5 hits at height 2, though the unscaled box ends at x 0.5. Moving the
// parent up by 2 puts the top at 2 + 0.5, and a height of 6 puts it at 3. The trigger case ignores
// triggers, since the box would otherwise still be hit at 0.5. Tests are named by index because
// GoogleTest names may not contain the spaces found in the labels.
INSTANTIATE_TEST_SUITE_P(
    Physics, RestingChange,
    ::testing::Values(
        Change{"moved by its own transform", [](GameObject*, GameObject* b) { b->transform()->SetPosition({5, 0, 0}); },
               {5, 0}, 0.5f},
        Change{"old place is empty after the move",
               [](GameObject*, GameObject* b) { b->transform()->SetPosition({5, 0, 0}); }, {0, 0}, kMiss},
        Change{"moved by its parent", [](GameObject* p, GameObject*) { p->transform()->SetPosition({0, 2, 3}); },
               {0, 3}, 2.5f},
        Change{"scaled by its parent", [](GameObject* p, GameObject*) { p->transform()->SetLocalScale(glm::vec3(4)); },
               {1.5f, 0}, 2.0f},
        Change{"resized", [](GameObject*, GameObject* b) { b->GetComponent<BoxCollider>()->SetSize({1, 6, 1}); },
               {0, 0}, 3.0f},
        Change{"recentred", [](GameObject*, GameObject* b) { b->GetComponent<BoxCollider>()->SetCenter({0, 0, 4}); },
               {0, 4}, 0.5f},
        Change{"made a trigger", [](GameObject*, GameObject* b) { b->GetComponent<BoxCollider>()->SetTrigger(true); },
               {0, 0}, kMiss, true},
        Change{"parent moved under a new grandparent that then moves",
               [](GameObject* p, GameObject*) {
                   GameObject* g = GameObject::Create("grandparent");
                   // The box now hangs two levels below the object that moves, so the change has
                   // to travel down through a parent whose own local position stays the same.
                   p->transform()->SetParent(g->transform());
                   g->transform()->SetPosition({-7, 0, 0});
               },
               {-7, 0}, 0.5f}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::to_string(info.index); });

// A collider at rest has to change owner when a body appears on its parent and again when that
// body is disabled. In between, moving the parent must carry the box along, leaving nothing at the
// old place.
TEST_F(PhysicsTest, RestingColliderJoinsABodyAddedAboveItAndMovesWithIt) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* box = Box("box", {0, 0, 0}, {1, 1, 1});
    box->transform()->SetParent(parent->transform());
    Steps(3);
    auto* rb = parent->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    Steps(1);
    EXPECT_EQ(box->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    parent->transform()->SetPosition({0, 0, 8});
    Steps(1);
    EXPECT_NEAR(TopAt(0, 8), 0.5f, 0.02f);
    EXPECT_TRUE(std::isnan(TopAt(0, 0)));

    // Without the body it is static again, and rests where the body left it.
    rb->SetEnabled(false);
    // The parent stays at z 8, so the box must be found there as a static collider and not back at
    // its starting place.
    Steps(3);
    EXPECT_EQ(box->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_NEAR(TopAt(0, 8), 0.5f, 0.02f);
}

TEST_F(PhysicsTest, BallMeetsRestingObstaclesAndCoinsAmongManyStillOnes) {
    // A field of still plants around the road; only the ball moves.
    for (int i = 0; i < 400; ++i)
        Box("plant", {static_cast<float>(i % 20) * 3.0f - 30.0f, 0, static_cast<float>(i / 20) * 3.0f + 40.0f},
            {0.5f, 2, 0.5f});
    Box("coin", {0, 0, 6}, {1, 1, 0.2f}, LayerMask::kCollectable, true);
    Box("obstacle", {0, 0, 12}, {1, 1, 0.5f});
    // With gravity off the ball flies straight along z. It passes through the coin, which is a
    // trigger, and meets the obstacle's front face at z 11.75.
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.3f);
    Steps(5);  // everything still rests
    ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 6});
    Steps(150);
    ContactProbe* probe = ProbeOf(ball);
    EXPECT_EQ(probe->Count(true, "coin"), 1);
    EXPECT_EQ(probe->Count(false, "obstacle"), 1);
    EXPECT_EQ(probe->Count(false, "plant"), 0);
    // A centre still short of 12 shows that the obstacle stopped the ball and was not merely
    // reported on the way through.
    EXPECT_LT(ball->transform()->position().z, 12.0f);
}

// Three ways for a resting collider to go: the component destroyed, the component disabled, the
// whole object destroyed. Moving the two surviving objects afterwards checks that their transforms
// no longer bring a collider back into the world.
TEST_F(PhysicsTest, RestingCollidersGoneOrDisabledTouchNothingAndLeaveNothingBehind) {
    GameObject* a = Box("a", {0, 0, 0}, {1, 1, 1});
    GameObject* b = Box("b", {3, 0, 0}, {1, 1, 1});
    GameObject* c = Box("c", {6, 0, 0}, {1, 1, 1});
    Steps(3);
    Destroy(a->GetComponent<BoxCollider>());  // the object and its transform stay
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    Destroy(c);
    Steps(1);
    a->transform()->SetPosition({0, 1, 0});  // a transform whose collider went
    b->transform()->SetPosition({3, 1, 0});
    Steps(2);
    EXPECT_TRUE(std::isnan(TopAt(0, 0)));
    EXPECT_TRUE(std::isnan(TopAt(3, 0)));
    EXPECT_TRUE(std::isnan(TopAt(6, 0)));
    b->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(1);
    // The box rose to y 1 while disabled, so its top is 1.5; a remembered old place would give
    // 0.5.
    EXPECT_NEAR(TopAt(3, 0), 1.5f, 0.02f) << "back where its object went meanwhile";
}

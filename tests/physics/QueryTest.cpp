// Ray casts: nearest hit, masks, distance limits, triggers, and when colliders join and leave.
#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Casts rays at a line of three boxes along z and at single boxes that are moved, disabled or
// destroyed. The shared set-up places a solid, a trigger and a farther solid on different layers,
// so each filter changes which box is nearest. A table runs the single-hit cast over distances,
// masks and trigger modes, and separate tests cover the list of all hits and invalid rays. The
// remaining tests use the plain fixture and step the world themselves, since a new or moved
// collider is checked only after a step.
class Rays : public PhysicsTest {
protected:
    void SetUp() override {
        // The base set-up resets the engine, so it has to run before the boxes are created.
        PhysicsTest::SetUp();
        Box("near", {0, 0, 2}, {1, 1, 1}, 0);                          // faces at z 1.5 … 2.5
        Box("far", {0, 0, 6}, {1, 1, 1}, LayerMask::kRoad);            // faces at z 5.5 … 6.5
        Box("coin", {0, 0, 4}, {1, 1, 1}, LayerMask::kCollectable, true);  // trigger
        Steps(1);
    }
};

struct RayCase {
    const char* label;
    float maxDistance;
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // nearest hit's object, or null for none
    // Read only when a hit is expected; the cases without one put 0 here.
    float distance;
};

class RayTable : public Rays, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTable, NearestHitOnTheMaskWithinTheDistance) {
    const RayCase c = GetParam();
    RaycastHit hit;
    // The direction has length 2 on purpose: distances must still be in world units. If they
    // counted in multiples of the direction, the near face would be reported at 0.75 instead of
    // 1.5, and the 1.4 limit would reach it.
    bool any = Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
        EXPECT_FALSE(any) << c.label;
        return;
    }
    ASSERT_TRUE(any) << c.label;
    EXPECT_EQ(hit.gameObject()->name, c.expected) << c.label;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.label;
    // The ray starts at the origin and runs along z, so the hit's z equals its distance.
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.label;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.label;
}

const int kAll = Physics::kAllLayers;
const int kRoadOnly = 1 << LayerMask::kRoad;
// Clears bit 0 and so leaves out layer 0, where the near box is.
const int kNotDefault = ~1;
// With the near box masked out, the coin's face at 3.5 comes first as long as triggers count;
// ignoring them moves the hit on to 5.5. The UseGlobal rows rely on the settings restored in
// set-up, under which queries do hit triggers. The short road ray stops at 5.0, half a unit before
// the far box.
INSTANTIATE_TEST_SUITE_P(
    Physics, RayTable,
    ::testing::Values(RayCase{"endless", Physics::kInfinity, kAll, QueryTriggerInteraction::UseGlobal, "near", 1.5f},
                      RayCase{"too short", 1.4f, kAll, QueryTriggerInteraction::UseGlobal, nullptr, 0},
                      RayCase{"just long enough", 1.51f, kAll, QueryTriggerInteraction::UseGlobal, "near", 1.5f},
                      RayCase{"mask skips near", Physics::kInfinity, kNotDefault, QueryTriggerInteraction::UseGlobal,
                              "coin", 3.5f},
                      RayCase{"triggers ignored", Physics::kInfinity, kNotDefault, QueryTriggerInteraction::Ignore,
                              "far", 5.5f},
                      RayCase{"road only", 100.0f, kRoadOnly, QueryTriggerInteraction::Collide, "far", 5.5f},
                      RayCase{"road only, short", 5.0f, kRoadOnly, QueryTriggerInteraction::Collide, nullptr, 0},
                      RayCase{"empty mask", Physics::kInfinity, 0, QueryTriggerInteraction::Collide, nullptr, 0}));

TEST_F(Rays, RaycastAllListsEveryHitNearestFirst) {
    auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject()->name, "near");
    EXPECT_EQ(hits[1].gameObject()->name, "coin");
    EXPECT_EQ(hits[2].gameObject()->name, "far");
    // The cast leaves its trigger mode at the default, so it follows the global setting: the coin
    // drops out and the two solids stay.
    Physics::queriesHitTriggers = false;
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 2u);
}

// A zero direction, a negative length and a NaN origin must each give a plain miss. The
// negative-length ray points straight at the near box, so only its length can make it fail.
TEST_F(Rays, BadRaysHitNothing) {
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
    EXPECT_FALSE(Physics::Raycast({NAN, 0, 0}, {0, 0, 1}));
}

// Joining waits for a step, but leaving does not: no step lies between disabling, deactivating or
// destroying the collider and the ray that must miss. Each return to life needs a step again
// before the ray can hit.
TEST_F(PhysicsTest, ColliderJoinsQueriesAfterTheNextStepAndLeavesAtOnce) {
    GameObject* chunk = Box("chunk", {0, 0, 0}, {10, 1, 10});
    EXPECT_FALSE(Physics::Raycast({0, 1000, 0}, {0, -1, 0})) << "created this frame: not yet";
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1000, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    chunk->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 1000, 0}, {0, -1, 0})) << "disabled: gone at once";
    chunk->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_TRUE(Physics::Raycast({0, 1000, 0}, {0, -1, 0}));
    chunk->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 1000, 0}, {0, -1, 0})) << "inactive: gone at once";
    chunk->SetActive(true);
    Steps(1);
    Destroy(chunk);
    EXPECT_FALSE(Physics::Raycast({0, 1000, 0}, {0, -1, 0})) << "destroyed: gone before the frame ends";
}

TEST_F(PhysicsTest, RayHitsAColliderMovedWithItsObject) {
    GameObject* box = Box("box", {0, 0, 0}, {1, 1, 1});
    Steps(1);
    box->transform()->SetPosition({5, 0, 0});
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), box);
    // The old place must be empty as well, or the box would exist twice for queries.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
}

// Both boxes belong to one kinematic body but lie on different layers. A hit must name the child
// that was struck and also the body on the root, and the mask must be tested against the child's
// layer.
TEST_F(PhysicsTest, RayHitsTheBodysChildColliderByItsOwnLayer) {
    GameObject* root = GameObject::Create("root");
    root->AddComponent<RigidBody>()->SetKinematic(true);
    GameObject* a = Box("a", {0, 0, 0}, {1, 1, 1}, 0);
    GameObject* b = Box("b", {3, 0, 0}, {1, 1, 1}, LayerMask::kRoad);
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), b);
    EXPECT_EQ(hit.rigidbody, root->GetComponent<RigidBody>());
    // Mask 1 selects layer 0 only. The ray at x 3 passes over b on the road layer, while the one
    // at x 0 finds a, so one body can be hit and skipped under the same mask.
    EXPECT_FALSE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit, Physics::kInfinity, 1));
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, Physics::kInfinity, 1));
    EXPECT_EQ(hit.gameObject(), a);
}

}  // namespace

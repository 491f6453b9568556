/*
 * Checks how position, rotation and scale pass between parents and children, against results
 * worked out by hand. The tests build small trees by handing a parent's transform to
 * GameObject::Create, set world or local values and read back the other kind. Angles are in
 * degrees.
 */
#include <glm/gtc/epsilon.hpp>

#include "CoreFixture.h"
#include "engine/core/Maths.h"

using namespace engine;

namespace {
// The tolerance is absolute and holds for each component on its own.
void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
}  // namespace

class Transforms : public CoreTest {};

TEST_F(Transforms, PointThroughScaledRotatedParent) {
    auto* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({1, 2, 3});
    parent->transform()->SetRotation(Maths::Euler({0, 90, 0}));  // +z turns to +x
    parent->transform()->SetLocalScale({2, 2, 2});
    auto* child = GameObject::Create("child", parent->transform());
    child->transform()->SetLocalPosition({0, 0, 1});
    // Local +z of length 1, scaled by 2, turned to +x, offset by the parent.
    ExpectNear(child->transform()->position(), {3, 2, 3});
    // Scale, then rotation, then offset: (0,1,1) doubles to (0,2,2), turns to (2,2,0) and lands on
    // (3,4,3).
    ExpectNear(parent->transform()->TransformPoint({0, 1, 1}), {3, 4, 3});
    ExpectNear(parent->transform()->InverseTransformPoint({3, 4, 3}), {0, 1, 1});
    // Directions take the rotation alone, so the length stays 1 in spite of the scale of 2.
    ExpectNear(child->transform()->forward(), {1, 0, 0});
    ExpectNear(parent->transform()->TransformDirection({0, 0, 1}), {1, 0, 0});
}

TEST_F(Transforms, ParentMovesChildAndVersionGrows) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child", parent->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    uint32_t v = child->transform()->version();
    parent->transform()->SetPosition({0, 5, 0});
    // Only the parent was set, so the growth has to reach the child through the hierarchy.
    EXPECT_GT(child->transform()->version(), v);
    ExpectNear(child->transform()->position(), {1, 5, 0});
}

TEST_F(Transforms, SetParentKeepsOrDropsWorldPlacement) {
    auto* a = GameObject::Create("a");
    a->transform()->SetPosition({10, 0, 0});
    a->transform()->SetRotation(Maths::Euler({0, 0, 90}));
    auto* b = GameObject::Create("b");
    b->transform()->SetPosition({1, 1, 1});

    // With true the local position is worked out anew: (1,9,1) under a gives the same world point.
    b->transform()->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {1, 1, 1});
    b->transform()->SetParent(nullptr, true);
    ExpectNear(b->transform()->position(), {1, 1, 1});

    // Now b is a root again, so its local and world positions are equal before the local one is
    // carried over.
    b->transform()->SetParent(a->transform(), false);
    ExpectNear(b->transform()->localPosition(), {1, 1, 1});
    // Local (1,1,1) turned 90° about z: x→y, y→−x.
    ExpectNear(b->transform()->position(), {9, 1, 1});
}

TEST_F(Transforms, RotateInOwnFrameAndEulerReadBack) {
    auto* go = GameObject::Create("x");
    go->transform()->SetRotation(Maths::Euler({0, 90, 0}));
    // A turn about the world's x would leave forward at (1,0,0), so the next check tells the two
    // frames apart.
    go->transform()->Rotate({90, 0, 0});  // pitch about its own x, which now points to −z
    ExpectNear(go->transform()->forward(), {0, -1, 0});
    go->transform()->SetRotation(Maths::Euler({-30, -90, 0}));
    glm::vec3 e = go->transform()->eulerAngles();
    // Negative angles come back with 360 added: −30 as 330, −90 as 270.
    ExpectNear(e, {330, 270, 0}, 1e-3f);
}

TEST_F(Transforms, SiblingOrderAndCyclesRefused) {
    auto* p = GameObject::Create("p");
    auto* a = GameObject::Create("a", p->transform());
    auto* b = GameObject::Create("b", p->transform());
    auto* c = GameObject::Create("c", p->transform());
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), c->transform());
    // The order is now c, a, b; moving b to index 0 then gives b, c, a.
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
    p->transform()->SetParent(a->transform());
    EXPECT_EQ(p->transform()->parent(), nullptr) << "a parent cannot become its child's child";
}

/*
 * Checks how long objects live and how templates are copied. Destroy takes an object out of play
 * at once but frees it at the end of the frame, so the tests look once before and once after
 * Frames(1), using a Handle where the raw pointer would dangle. MakeTemplate builds the tree that
 * the copying tests pass to Instantiate, with references both inside and outside it.
 */
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Maths.h"
#include "engine/core/SceneManager.h"

using namespace engine;

namespace {
// A template-style component with references inside and outside its own tree.
class Obstacle : public ComponentT<Obstacle> {
    BEATROLL_COMPONENT(Obstacle)
    Handle<Transform> childTransform;
    Handle<GameObject> log;
    // A list of handles, so that the copy has to redirect references inside a container as well as
    // single fields.
    std::vector<Handle<Transform>> parts;
    Handle<GameObject> outside;
    float speed = 1.0f;
    int destroyedCalls = 0;
    // Shared by all instances and not reset between tests, so a test that reads it must set it to
    // 0 first.
    static inline int onDestroyCount = 0;
    void OnDestroy() override { ++onDestroyCount; }
};

// Counts its own Update calls, so the number can be held against the number of frames run.
struct Counter : ComponentT<Counter> {
    BEATROLL_COMPONENT(Counter)
    int updates = 0;
    void Update() override { ++updates; }
};

struct Template {
    GameObject* root;
    Obstacle* obstacle;
    GameObject* outside;
};

// Builds root, then child, then log, each under the one before, with the Obstacle on the root. The
// road is created without a parent in the template, which makes it the outside reference that a
// copy must keep sharing.
Template MakeTemplate() {
    GameObject* root = SceneManager::CreateTemplate("obstacle");
    auto* child = GameObject::Create("child", root->transform());
    auto* logObj = GameObject::Create("log", child->transform());
    // The offset lies along y so that a copy turned about y keeps it unchanged.
    child->transform()->SetLocalPosition({0, 2, 0});
    auto* ob = root->AddComponent<Obstacle>();
    ob->childTransform = child->transform();
    ob->log = logObj;
    ob->parts = {child->transform(), logObj->transform()};
    GameObject* outside = GameObject::Create("road");
    ob->outside = outside;
    ob->speed = 3.5f;
    return {root, ob, outside};
}
}  // namespace

class Objects : public CoreTest {};

TEST_F(Objects, HandleReadsNullAfterDestroyAtEndOfFrame) {
    auto* go = GameObject::Create("x");
    Handle<GameObject> h(go);
    Handle<Transform> th(go->transform());
    Destroy(go);
    EXPECT_TRUE(h) << "destroy takes effect at the end of the frame";
    EXPECT_TRUE(h->IsDestroying());
    Frames(1);
    EXPECT_FALSE(h);
    EXPECT_FALSE(th);
    // A new object in the same slot does not revive the old handle.
    auto* again = GameObject::Create("y");
    EXPECT_FALSE(h);
    // Comparing the handles shows that a handle stands for more than its slot: the old one must
    // not equal one made for a later object.
    EXPECT_NE(Handle<GameObject>(again), h);
}

TEST_F(Objects, DestroyTakesChildrenAlongAndCallsOnDestroy) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c", parent->transform());
    child->AddComponent<Obstacle>();
    // Reset only after the component is in place, so that the count below covers this destruction
    // alone.
    Obstacle::onDestroyCount = 0;
    Handle<GameObject> ch(child);
    Destroy(parent);
    // The raw child pointer may still be used here because the memory lives until the frame ends.
    // After Frames(1) only the handle may be asked.
    EXPECT_FALSE(child->activeInHierarchy()) << "a destroyed tree leaves the frame at once";
    Frames(1);
    EXPECT_FALSE(ch);
    EXPECT_EQ(Obstacle::onDestroyCount, 1);
}

TEST_F(Objects, DestroyingAComponentKeepsTheObject) {
    auto* go = GameObject::Create("x");
    auto* ob = go->AddComponent<Obstacle>();
    Handle<Obstacle> h(ob);
    Destroy(ob);
    // The lookup skips the component at once, before the frame ends and it is freed.
    EXPECT_EQ(go->GetComponent<Obstacle>(), nullptr);
    Frames(1);
    EXPECT_FALSE(h);
    // The component left over is the transform, so destroying a component must not take its object
    // along.
    EXPECT_EQ(go->Components().size(), 1u);
}

TEST_F(Objects, InstantiateRemapsInsideReferencesAndKeepsOutsideOnes) {
    Template t = MakeTemplate();
    auto* parent = GameObject::Create("allSceneObjects");
    // Given a component, Instantiate copies the whole tree it belongs to and returns the matching
    // component of the copy.
    Obstacle* copy = Instantiate(t.obstacle, {10, 0, 0}, Maths::Euler({0, 90, 0}), parent->transform());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, t.obstacle);
    EXPECT_FALSE(copy->gameObject()->IsTemplate());
    EXPECT_FLOAT_EQ(copy->speed, 3.5f);
    // Inside references point into the copy, not at the template.
    ASSERT_TRUE(copy->childTransform);
    // Checked through the parent link as well as by being different from the template's, since a
    // handle to some other new object would pass the second check alone.
    EXPECT_EQ(copy->childTransform->parent(), copy->transform());
    EXPECT_NE(copy->childTransform.Get(), t.obstacle->childTransform.Get());
    EXPECT_EQ(copy->log->transform()->parent(), copy->childTransform.Get());
    ASSERT_EQ(copy->parts.size(), 2u);
    EXPECT_EQ(copy->parts[0].Get(), copy->childTransform.Get());
    EXPECT_EQ(copy->parts[1].Get(), copy->log->transform());
    // Outside references are left alone.
    EXPECT_EQ(copy->outside.Get(), t.outside);
    // The copy is placed in the world under the parent; its children keep local offsets.
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    // The child sits at (0, 2, 0) below a root at (10, 0, 0). The turn of 90 degrees about y does
    // not move a point on that axis, so the world position is (10, 2, 0).
    glm::vec3 childWorld = copy->childTransform->position();
    EXPECT_NEAR(childWorld.x, 10, 1e-5);
    EXPECT_NEAR(childWorld.y, 2, 1e-5);
}

TEST_F(Objects, TemplatesNeverTickAndCopiesDo) {
    GameObject* tmpl = SceneManager::CreateTemplate("t");
    auto* c = tmpl->AddComponent<Counter>();
    Frames(3);
    EXPECT_EQ(c->updates, 0);
    auto* copy = Instantiate(tmpl)->GetComponent<Counter>();
    Frames(3);
    // The copy was made between frames and so ticks in each of the three that follow, while the
    // template's counter stood at 0 over the same number of frames.
    EXPECT_EQ(copy->updates, 3);
    EXPECT_EQ(Lifecycle::FindObjectOfType<Counter>(true), copy) << "templates are not found in the scene";
}

TEST_F(Objects, InactiveTemplateCopyStaysInactiveUntilActivated) {
    Template t = MakeTemplate();
    // Switches off the template itself; the copy takes over that state and does not start active.
    t.root->SetActive(false);
    GameObject* copy = Instantiate(t.root);
    EXPECT_FALSE(copy->activeSelf());
    copy->SetActive(true);
    EXPECT_TRUE(copy->activeInHierarchy());
}

TEST_F(Objects, LookupsOnObjectAncestorsAndChildren) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b", a->transform());
    auto* c = GameObject::Create("c", b->transform());
    auto* oa = a->AddComponent<Obstacle>();
    auto* oc = c->AddComponent<Obstacle>();
    // The search upwards begins at the object itself, so c finds its own component. b has none and
    // goes on to a.
    EXPECT_EQ(c->GetComponentInParent<Obstacle>(), oc);
    EXPECT_EQ(b->GetComponentInParent<Obstacle>(), oa);
    std::vector<Obstacle*> below;
    a->GetComponentsInChildren(below);
    EXPECT_EQ(below, (std::vector<Obstacle*>{oa, oc}));
    c->SetActive(false);
    // Emptied before each call so that the size counts the finds of that call alone.
    below.clear();
    a->GetComponentsInChildren(below);
    EXPECT_EQ(below.size(), 1u);
    below.clear();
    // The flag brings in inactive objects, so c is found again and the count goes back to 2.
    a->GetComponentsInChildren(below, true);
    EXPECT_EQ(below.size(), 2u);
    EXPECT_EQ(a->transform()->Find("b/c"), c->transform());
}

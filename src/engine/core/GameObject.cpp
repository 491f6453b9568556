/*
 * Creates, copies, moves and switches game objects on and off. A scene owns its objects, and an
 * object owns its components, with the transform at index 0. An object's active state combines its
 * own switch with its parent's state, and a change runs down the tree and refreshes each component
 * it reaches. Copying first builds the whole tree without lifecycle calls, then redirects handles,
 * registers and places the copy, and only then switches it on.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {

GameObject::~GameObject() {
    // Components go last-added first; the transform (index 0) goes last.
    while (!components.empty()) components.pop_back();
}

// Makes an object without any lifecycle call. The scene takes ownership, so the returned pointer
// is only borrowed, and the transform goes in first because other code here counts on it being at
// index 0.
GameObject* GameObject::MakeBare(std::string objectName, Scene* scene, std::unique_ptr<Transform> t, bool active) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = go.get();
    raw->name = std::move(objectName);
    raw->ownerScene = scene;
    raw->selfActive = active;
    t->owner = raw;
    raw->ownTransform = t.get();
    raw->components.push_back(std::move(t));
    scene->Adopt(std::move(go));
    return raw;
}

GameObject* GameObject::Create(std::string objectName, Transform* parent) {
    return CreateIn(std::move(objectName), parent, std::make_unique<Transform>());
}

GameObject* GameObject::CreateIn(std::string objectName, Transform* parent, std::unique_ptr<Transform> t,
                                 Scene* scene) {
    // An explicit scene wins, then the parent's scene, then the current creation target.
    if (!scene) scene = parent && parent->gameObject() ? parent->gameObject()->scene() : SceneManager::CreationTarget();
    GameObject* go = MakeBare(std::move(objectName), scene, std::move(t), true);
    // Parented before the active state is worked out, so an object made under an inactive parent
    // never counts as active in between.
    if (parent) go->ownTransform->SetParent(parent, false);
    go->RecomputeActive();
    return go;
}

bool GameObject::IsTemplate() const { return ownerScene == SceneManager::Templates(); }

void GameObject::SetActive(bool active) {
    if (selfActive == active) return;
    selfActive = active;
    RecomputeActive();
}

void GameObject::RecomputeActive() {
    Transform* p = ownTransform->parent();
    bool now = selfActive && !destroying && (!p || p->gameObject()->activeInHierarchy());
    // Children depend on this object only through this result, so an unchanged result ends the
    // walk here. An inactive child under a newly active parent stops its own branch the same way.
    if (now == hierarchyActive) return;
    hierarchyActive = now;
    // Goes by index, with the size read each time, so the loop still holds if a callback adds a
    // component and the vector reallocates.
    for (size_t i = 0; i < components.size(); ++i) Lifecycle::Refresh(components[i].get());
    for (Transform* c : ownTransform->Children()) c->gameObject()->RecomputeActive();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // Set before registering, since isActiveAndEnabled is false for a component without an owner.
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    Lifecycle::Register(raw);
    Lifecycle::Refresh(raw);
}

Component* GameObject::AddComponentCopy(const Component& original) {
    auto c = original.Clone();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

void GameObject::DropRemovedComponents() {
    // Starts at 1 so the transform is never dropped. After an erase the index stays put, because
    // the next component has moved into that slot.
    for (size_t i = 1; i < components.size();) {
        if (components[i]->IsRemoved()) components.erase(components.begin() + static_cast<long>(i));
        else ++i;
    }
}

void GameObject::MoveToScene(Scene* target) {
    if (ownerScene == target) return;
    // Ownership passes by hand from one scene to the other: release() keeps the returned pointer
    // from deleting this object before the target adopts it.
    ownerScene->Release(this).release();
    target->Adopt(std::unique_ptr<GameObject>(this));
    ownerScene = target;
    for (Transform* c : ownTransform->Children()) c->gameObject()->MoveToScene(target);
    for (auto& c : components) {
        Lifecycle::Register(c.get());
        Lifecycle::Refresh(c.get());
    }
}

void Destroy(GameObject* object) {
    if (object) Lifecycle::QueueDestroy(object);
}

void Destroy(Component* component) {
    if (component) Lifecycle::QueueDestroy(component);
}

void DestroyImmediate(GameObject* object) {
    if (object) Lifecycle::DestroyNow(object);
}

namespace {
// Packs both parts of an id into one map key: index 3 with generation 2 becomes
// 0x0000000300000002. Keeping the generation tells apart objects that used the same index.
uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }

// Maps the ids of originals to those of their copies, and lists the copied objects with parents
// before children.
struct CloneContext {
    std::unordered_map<uint64_t, ObjectId> map;
    std::vector<GameObject*> created;
};

// Copies one object and then its children, recording every object, transform and component in the
// map. Removed components and objects being destroyed are left out, so handles to them find no
// entry.
GameObject* CloneTree(const GameObject* src, Transform* parent, Scene* scene, CloneContext& ctx) {
    auto t = std::unique_ptr<Transform>(static_cast<Transform*>(src->transform()->Clone().release()));
    GameObject* go = GameObject::MakeBare(src->name, scene, std::move(t), src->activeSelf());
    go->tag = src->tag;
    go->layer = src->layer;
    go->isStatic = src->isStatic;
    ctx.map[Key(src->Id())] = go->Id();
    ctx.map[Key(src->transform()->Id())] = go->transform()->Id();
    ctx.created.push_back(go);
    const auto& comps = src->Components();
    for (size_t i = 1; i < comps.size(); ++i) {
        if (comps[i]->IsRemoved()) continue;
        auto copy = comps[i]->Clone();
        // The owner is set directly, because Attach would register and refresh the component while
        // the tree is still incomplete.
        copy->owner = go;
        ctx.map[Key(comps[i]->Id())] = copy->Id();
        go->AttachBare(std::move(copy));
    }
    if (parent) {
        // Attach without lifecycle: the whole copy wakes up once it is complete.
        go->transform()->SetParent(parent, false);
    }
    for (Transform* child : src->transform()->Children())
        if (!child->gameObject()->IsDestroying()) CloneTree(child->gameObject(), go->transform(), scene, ctx);
    return go;
}
}  // namespace

static GameObject* InstantiateImpl(const GameObject* original, Transform* parent, bool setWorld, glm::vec3 position,
                                   glm::quat rotation, bool worldPositionStays, CloneContext& ctx) {
    assert(original);
    Scene* scene = parent && parent->gameObject() ? parent->gameObject()->scene() : SceneManager::CreationTarget();
    std::vector<HandleBase*> captured;
    // Collects the handles made during cloning, so they can be redirected once every copy has an
    // id. Capture is switched off straight after, to keep later handles out of the list.
    HandleBase::SetCapture(&captured);
    GameObject* root = CloneTree(original, nullptr, scene, ctx);
    HandleBase::SetCapture(nullptr);
    // A copied handle still names the original's target. If that target was copied too, the handle
    // moves to the copy; a handle to something outside the tree has no entry and stays as it is.
    for (HandleBase* h : captured)
        if (auto it = ctx.map.find(Key(h->id)); it != ctx.map.end()) h->id = it->second;

    // Placed while switched off, so that Awake and OnEnable see the final placement.
    bool wasActive = root->activeSelf();
    root->SetActiveBare(false);
    // All components are registered while the root is off, parents before children, so none is
    // switched on before the rest are known.
    for (GameObject* go : ctx.created)
        for (const auto& c : go->Components()) Lifecycle::Register(c.get());
    Transform* rt = root->transform();
    if (setWorld) {
        // The parent comes first, because the position and rotation set next are in world space
        // and would shift if the parent changed afterwards.
        if (parent) rt->SetParent(parent, false);
        rt->SetPosition(position);
        rt->SetRotation(rotation);
    } else if (parent) {
        if (worldPositionStays) {
            // Keep the original's world placement under the new parent.
            rt->SetParent(parent, false);
            rt->SetPosition(original->transform()->position());
            rt->SetRotation(original->transform()->rotation());
        } else {
            // Keeps the local placement copied from the original, now read relative to the new
            // parent.
            rt->SetParent(parent, false);
        }
    }
    // Now that every reference is remapped, the copy joins the lifecycle in one go.
    root->SetActive(wasActive);
    return root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    CloneContext ctx;
    return InstantiateImpl(original, parent, false, {}, {}, worldPositionStays, ctx);
}

GameObject* Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation, Transform* parent) {
    CloneContext ctx;
    return InstantiateImpl(original, parent, true, position, rotation, false, ctx);
}

// Copies the component's whole object, then looks up the matching component through the id map.
// The result is null when the original was already removed, since such components are not copied.
Component* InstantiateComponent(const Component* original, glm::vec3 position, glm::quat rotation, Transform* parent) {
    CloneContext ctx;
    InstantiateImpl(original->gameObject(), parent, true, position, rotation, false, ctx);
    auto it = ctx.map.find(Key(original->Id()));
    return it == ctx.map.end() ? nullptr : static_cast<Component*>(Object::Find(it->second));
}

}  // namespace engine

// A scene object: name, tag, layer, active flag, one transform and its components.
// Objects are owned by their scene; code keeps Handle<GameObject>, never raw pointers, across frames.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    // Creates an object in the scene that is being built (normally the active scene).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // Same, with a derived transform type (e.g. a UI rect).
    template <class TTransform>
    static GameObject* CreateWith(std::string name, Transform* parent = nullptr) {
        return CreateIn(std::move(name), parent, std::make_unique<TTransform>());
    }
    static GameObject* CreateIn(std::string name, Transform* parent, std::unique_ptr<Transform> t,
                                Scene* scene = nullptr);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool isStatic = false;

    Transform* transform() const { return ownTransform; }
    Scene* scene() const { return ownerScene; }
    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool IsDestroying() const { return destroying; }
    bool IsTemplate() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponentCopy(const Component& original);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsRemoved()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsRemoved()) out.push_back(t);
    }
    // Nearest on this object or an ancestor.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (Transform* t = ownTransform; t; t = t->parent()) {
            GameObject* go = t->gameObject();
            if (!includeInactive && !go->activeInHierarchy()) continue;
            if (T* found = go->GetComponent<T>()) return found;
        }
        return nullptr;
    }
    // Depth first over this object and everything below it.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return;
        GetComponents(out);
        for (Transform* child : ownTransform->Children())
            child->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : ownTransform->Children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Engine internals.
    void Attach(std::unique_ptr<Component> c);
    void AttachBare(std::unique_ptr<Component> c) { c->owner = this; components.push_back(std::move(c)); }
    void SetActiveBare(bool active) { selfActive = active; }
    void RecomputeActive();  // after SetActive or re-parenting, for this subtree
    void DropRemovedComponents();
    void MoveToScene(Scene* target);  // with everything below it
    // Builds a bare object in `scene` without lifecycle calls (creation and cloning).
    static GameObject* MakeBare(std::string name, Scene* scene, std::unique_ptr<Transform> t, bool active);
    bool destroying = false;
    size_t sceneIndex = 0;

    GameObject() = default;

private:
    Transform* ownTransform = nullptr;
    Scene* ownerScene = nullptr;
    bool selfActive = true;
    bool hierarchyActive = false;
    std::vector<std::unique_ptr<Component>> components;
};

// Destroys an object (with everything below it) or one component at the end of the frame.
// From the call on, the object takes part in no frame, physics or query.
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);

// Copies a template or live object tree with its components and field values. Handles
// that point inside the original point at the matching part of the copy.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation,
                        Transform* parent = nullptr);
// Copies the object tree of a component and returns the matching component of the copy.
Component* InstantiateComponent(const Component* original, glm::vec3 position, glm::quat rotation,
                                Transform* parent);
template <class T>
T* Instantiate(const T* original, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(original, position, rotation, parent));
}

}  // namespace engine

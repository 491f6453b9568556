// A component: behaviour attached to a GameObject, called by the frame loop at fixed moments.
// Derive with BEATROLL_COMPONENT(Name) to get the class name, cloning and handles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Reflector;
struct Collision;
class Collider;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);  // copies settings, not the owner or routines
    ~Component() override;

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Lower runs earlier in every phase; ties keep creation order.
    virtual int ExecutionOrder() const { return 0; }

    // Lifecycle. Awake: first time the object is active. Start: once, before the first
    // update, only while enabled. OnDestroy: when the object or component goes.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPostRender() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    // Fields shown in state dumps and read by automation scripts.
    virtual void Reflect(Reflector& /*r*/) {}

    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    bool enabled() const { return isEnabled; }
    void SetEnabled(bool on);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    RoutineRef StartRoutine(Routine routine);
    void StopAllRoutines();
    void StopRoutine(const RoutineRef& ref);

    // Engine internals.
    GameObject* owner = nullptr;
    bool awoken = false;
    bool started = false;
    bool isEnabled = true;
    bool removed = false;  // Destroy(component) was called
    bool IsRemoved() const { return removed; }
    bool enabledCalled = false;  // OnEnable sent and OnDisable not yet
    uint64_t serial = 0;
    std::vector<std::shared_ptr<RoutineState>> routines;
};

template <class T>
class ComponentT : public Component {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace engine

// Declares a component class: `class PathFollow : public engine::ComponentT<PathFollow> { BEATROLL_COMPONENT(PathFollow) ... };`
#define BEATROLL_COMPONENT(Name)                                   \
public:                                                            \
    static constexpr const char* kTypeName = #Name;                \
    const char* TypeName() const override { return kTypeName; }    \
                                                                   \
public:

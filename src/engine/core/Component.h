// A component: behaviour attached to a GameObject, called by the frame loop at fixed moments.
// Derive with BEATROLL_COMPONENT(Name) to get the class name, cloning and handles.
#pragma once
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Reflector;
struct Collision;
class Collider;

// The per-frame callbacks a component takes part in. The frame loop lists a component for a
// phase only when its class overrides that callback, so idle components cost nothing per frame.
using CallbackMask = uint8_t;
namespace Callbacks {
inline constexpr CallbackMask FixedUpdate = 1 << 0;
inline constexpr CallbackMask Update = 1 << 1;
inline constexpr CallbackMask LateUpdate = 1 << 2;
inline constexpr CallbackMask PostRender = 1 << 3;
inline constexpr CallbackMask All = FixedUpdate | Update | LateUpdate | PostRender;
}  // namespace Callbacks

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
    // Which of the per-frame callbacks this class overrides; BEATROLL_COMPONENT works it out.
    // Asked once, when the component is registered.
    virtual CallbackMask FrameCallbacks() const { return Callbacks::All; }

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
    CallbackMask callbacks = 0;  // FrameCallbacks() as registered
    std::vector<std::shared_ptr<RoutineState>> routines;
};

// The per-frame callbacks that T or one of its bases below Component declares. A callback that
// is found only in Component is the empty default; anything else (an override, an overload set
// or a hidden one) counts as used, so a mistake here costs a call rather than losing one.
template <class T>
constexpr CallbackMask FrameCallbacksOf() {
    CallbackMask m = 0;
    if constexpr (!requires { { &T::FixedUpdate } -> std::same_as<void (Component::*)()>; }) m |= Callbacks::FixedUpdate;
    if constexpr (!requires { { &T::Update } -> std::same_as<void (Component::*)()>; }) m |= Callbacks::Update;
    if constexpr (!requires { { &T::LateUpdate } -> std::same_as<void (Component::*)()>; }) m |= Callbacks::LateUpdate;
    if constexpr (!requires { { &T::OnPostRender } -> std::same_as<void (Component::*)()>; }) m |= Callbacks::PostRender;
    return m;
}

// For BEATROLL_COMPONENT(T): a subclass of T that does not declare itself with the macro might
// override callbacks that T does not, so it gets every callback.
template <class T>
CallbackMask DeclaredFrameCallbacks(const T& self) {
    return typeid(self) == typeid(T) ? FrameCallbacksOf<T>() : Callbacks::All;
}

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
    engine::CallbackMask FrameCallbacks() const override {         \
        return engine::DeclaredFrameCallbacks<Name>(*this);        \
    }                                                              \
                                                                   \
public:

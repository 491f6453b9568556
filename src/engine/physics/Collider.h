// Base of the colliders: a shape on an object that takes part in contacts, triggers and ray
// casts. A collider belongs to the nearest enabled RigidBody on its object or an ancestor,
// and is static without one. Concrete shapes: SphereCollider, BoxCollider, MeshCollider.
#pragma once
#include <memory>

#include "engine/core/Component.h"

namespace engine {

class RigidBody;

namespace physics_detail {
struct ColliderState;
}

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);  // settings only
    ~Collider() override;

    // Triggers report overlaps (OnTriggerEnter) and never push anything.
    bool isTrigger() const { return trigger; }
    void SetTrigger(bool on);
    // The body this collider moves with, or null for a static collider.
    RigidBody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    // Engine internals.
    enum class Kind { Sphere, Box, Mesh };
    virtual Kind kind() const = 0;
    physics_detail::ColliderState& State() const { return *state; }
    // The shape's settings changed: rebuild it at the next step.
    void MarkShapeDirty();

private:
    std::unique_ptr<physics_detail::ColliderState> state;
    bool trigger = false;
};

// Gives a concrete collider its cloning, as ComponentT does for plain components.
template <class T>
class ColliderT : public Collider {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace engine

/*
 * Ties a collider to the physics world: enabling adds it, disabling removes it, and changed
 * settings mark its shape and wake it.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {
using namespace physics_detail;

Collider::Collider() : state(std::make_unique<ColliderState>()) { state->info.collider = this; }

// The copy gets a fresh state that points back to itself, so it doesn't share the source's
// registration or body.
Collider::Collider(const Collider& other)
    : Component(other), state(std::make_unique<ColliderState>()), trigger(other.trigger) {
    state->info.collider = this;
}

Collider::~Collider() {
    // The world must not keep a pointer to a destroyed collider.
    if (state->registered) PhysicsWorld::Get().RemoveCollider(this);
}

void Collider::SetTrigger(bool on) {
    if (trigger == on) return;
    trigger = on;
    MarkShapeDirty();
}

RigidBody* Collider::attachedRigidbody() const { return state->body; }

void Collider::MarkShapeDirty() {
    state->shapeDirty = true;
    PhysicsWorld::Get().Wake(this);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }

}  // namespace engine

/*
 * Splits a body in two: settings such as mass and drag stay in the component's own fields, while
 * velocity and sleep are kept by a Bullet body built in the constructors. Changes to mass,
 * kinematic, gravity and freeze are also announced to the physics world, and pose goes through the
 * transform. Velocities can be set before the body is enabled, because the Bullet body already
 * exists.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
using namespace physics_detail;

namespace {
// The Bullet body keeps a raw pointer to the compound shape; BodyState declares the shape first,
// so the body is destroyed before it.
void MakeState(RigidBody* self, std::unique_ptr<BodyState>& state) {
    state = std::make_unique<BodyState>();
    state->compound = std::make_unique<btCompoundShape>(true, 2);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, state->compound.get(), btVector3(0.1f, 0.1f, 0.1f));
    info.m_linearSleepingThreshold = 0.1f;
    info.m_angularSleepingThreshold = 0.1f;
    info.m_friction = 0.6f;
    state->body = std::make_unique<btRigidBody>(info);
    // Keeps Bullet from giving the body the world's gravity when it is added, which leaves gravity
    // switchable per body.
    state->body->setFlags(state->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    state->info.body = self;
    state->body->setUserPointer(&state->info);
}
}  // namespace

RigidBody::RigidBody() { MakeState(this, state); }

// The fresh state starts at rest, unregistered and with no child shapes.
RigidBody::RigidBody(const RigidBody& other)
    : ComponentT<RigidBody>(other),
      bodyMass(other.bodyMass),
      kinematic(other.kinematic),
      gravityOn(other.gravityOn),
      linearDrag(other.linearDrag),
      angDrag(other.angDrag),
      maxAngVel(other.maxAngVel),
      rotationFrozen(other.rotationFrozen) {
    MakeState(this, state);
}

RigidBody::~RigidBody() {
    if (state->registered) PhysicsWorld::Get().RemoveBody(this);
}

void RigidBody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void RigidBody::OnDisable() { PhysicsWorld::Get().RemoveBody(this); }

void RigidBody::SetMass(float m) {
    // Negating the comparison also catches NaN. Zero, negative and infinite masses become 1e-7
    // too, since Bullet treats a mass of 0 as static.
    if (!(m > 0.0f) || !std::isfinite(m)) m = 1e-7f;
    bodyMass = m;
    PhysicsWorld::Get().BodySettingsChanged(this);
}
void RigidBody::SetKinematic(bool on) {
    if (kinematic == on) return;
    kinematic = on;
    PhysicsWorld::Get().BodySettingsChanged(this);
}
void RigidBody::SetUseGravity(bool on) {
    if (gravityOn == on) return;
    gravityOn = on;
    // A sleeping body is not integrated, so it would hang in place without this.
    if (on) WakeUp();
    PhysicsWorld::Get().BodySettingsChanged(this);
}
// With 0 as the first argument, std::max turns NaN into 0 as well as negatives.
void RigidBody::SetDrag(float d) { linearDrag = std::max(0.0f, d); }
void RigidBody::SetAngularDrag(float d) { angDrag = std::max(0.0f, d); }
void RigidBody::SetMaxAngularVelocity(float w) { maxAngVel = std::max(0.0f, w); }
void RigidBody::SetFreezeRotation(bool on) {
    rotationFrozen = on;
    PhysicsWorld::Get().BodySettingsChanged(this);
}

glm::vec3 RigidBody::velocity() const { return ToGlm(state->body->getLinearVelocity()); }
glm::vec3 RigidBody::angularVelocity() const { return ToGlm(state->body->getAngularVelocity()); }

void RigidBody::SetVelocity(glm::vec3 v) {
    if (kinematic) return;
    state->body->setLinearVelocity(ToBt(v));
    if (v != glm::vec3(0.0f)) state->body->activate(true);
}

void RigidBody::SetAngularVelocity(glm::vec3 w) {
    if (kinematic) return;
    float len = glm::length(w);
    // Keeps the axis and cuts the speed: with a limit of 7, (0, 14, 0) is scaled by 0.5 to (0, 7,
    // 0).
    if (len > maxAngVel && len > 0.0f) w *= maxAngVel / len;
    state->body->setAngularVelocity(ToBt(w));
    if (w != glm::vec3(0.0f)) state->body->activate(true);
}

glm::vec3 RigidBody::position() const { return transform() ? transform()->position() : glm::vec3(0.0f); }
glm::quat RigidBody::rotation() const { return transform() ? transform()->rotation() : glm::quat(1, 0, 0, 0); }
void RigidBody::SetPosition(glm::vec3 p) {
    if (transform()) transform()->SetPosition(p);
}
void RigidBody::SetRotation(glm::quat r) {
    if (transform()) transform()->SetRotation(r);
}
void RigidBody::Teleport(glm::vec3 p) {
    SetPosition(p);
    state->skipSweep = true;
}

// For mass 2, a force of 10 and a step of 0.02 s, Δv is 0.1 for Force, 0.2 for Acceleration, 5 for
// Impulse and 10 for VelocityChange. Acceleration multiplies by mass because Bullet divides by it
// again.
void RigidBody::AddForce(glm::vec3 force, ForceMode mode) {
    if (kinematic) return;
    btRigidBody& b = *state->body;
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(ToBt(force)); break;
        case ForceMode::Acceleration: b.applyCentralForce(ToBt(force * bodyMass)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(ToBt(force)); break;
        case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + ToBt(force)); break;
    }
    // Bullet does not integrate sleeping bodies, so the push would have no effect without this;
    // even a zero force wakes the body.
    b.activate(true);
}

void RigidBody::AddRelativeForce(glm::vec3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void RigidBody::AddTorque(glm::vec3 torque, ForceMode mode) {
    if (kinematic) return;
    btRigidBody& b = *state->body;
    switch (mode) {
        case ForceMode::Force: b.applyTorque(ToBt(torque)); break;
        case ForceMode::Acceleration: b.applyTorque(ToBt(torque * bodyMass)); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(ToBt(torque)); break;
        case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + ToBt(torque)); break;
    }
    b.activate(true);
}

void RigidBody::AddRelativeTorque(glm::vec3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void RigidBody::WakeUp() { state->body->activate(true); }
void RigidBody::Sleep() {
    // Cleared first so that the body does not resume its old motion when woken.
    state->body->setLinearVelocity(btVector3(0, 0, 0));
    state->body->setAngularVelocity(btVector3(0, 0, 0));
    state->body->setActivationState(ISLAND_SLEEPING);
}
bool RigidBody::IsSleeping() const { return state->body->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::Reflect(Reflector& r) {
    r.Field("mass", bodyMass);
    r.Field("isKinematic", kinematic);
    r.Field("useGravity", gravityOn);
    r.Field("velocity", velocity());
    r.Field("angularVelocity", angularVelocity());
    r.Field("sleeping", IsSleeping());
}

}  // namespace engine

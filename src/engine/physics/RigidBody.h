// A rigid body: makes its object (and the colliders on it and below it, down to the next
// body) move under physics. Dynamic bodies integrate gravity, forces and contacts; kinematic
// bodies follow their transform and push dynamic ones. Either kind reports contacts with
// static colliders, other bodies and triggers.
//
// Pose writes (SetPosition, SetRotation, or writing the transform) take effect at the next
// step. The body's shapes are swept from where the last step left them to where the step
// ends, so a fast body, or one moved by writes every step, does not pass through thin
// obstacles or triggers unreported. Teleport() moves without that sweep.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct BodyState;
}

class RigidBody : public ComponentT<RigidBody> {
    BEATROLL_COMPONENT(RigidBody)
    RigidBody();
    RigidBody(const RigidBody& other);  // settings only
    ~RigidBody() override;

    float mass() const { return bodyMass; }
    void SetMass(float m);
    bool isKinematic() const { return kinematic; }
    void SetKinematic(bool on);
    bool useGravity() const { return gravityOn; }
    void SetUseGravity(bool on);
    // Velocity lost per second: v ← v / (1 + drag × dt) every step.
    float drag() const { return linearDrag; }
    void SetDrag(float d);
    float angularDrag() const { return angDrag; }
    void SetAngularDrag(float d);
    float maxAngularVelocity() const { return maxAngVel; }  // radians per second
    void SetMaxAngularVelocity(float w);
    bool freezeRotation() const { return rotationFrozen; }
    void SetFreezeRotation(bool on);

    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;  // radians per second, world frame
    void SetAngularVelocity(glm::vec3 w);

    // World pose of the body: its object's transform.
    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat r);
    // Moves without the sweep: nothing along the way is reported (restarts, revives).
    void Teleport(glm::vec3 p);

    // Force: over the next step (Δv = F / m × dt); Acceleration: same without mass;
    // Impulse: Δv = F / m at once; VelocityChange: Δv = F at once.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);  // own frame
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    // Bodies at rest fall asleep after a while and take part in no contacts with static
    // colliders until something wakes them (a write, a force, a touch, WakeUp).
    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

    // Engine internals.
    physics_detail::BodyState& State() const { return *state; }

private:
    std::unique_ptr<physics_detail::BodyState> state;
    float bodyMass = 1.0f;
    bool kinematic = false;
    bool gravityOn = true;
    float linearDrag = 0.0f;
    float angDrag = 0.05f;
    float maxAngVel = 7.0f;
    bool rotationFrozen = false;
};

}  // namespace engine

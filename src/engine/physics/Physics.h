// The physics API the game sees: ray casts, the layer collision matrix, gravity, and the
// records handed to contact callbacks. The world behind it steps with the frame loop's fixed
// step; Bullet stays inside src/engine/physics.
#pragma once
#include <glm/glm.hpp>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics/Layers.h"

namespace engine {

class Collider;
class RigidBody;
class GameObject;
class Transform;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // points from the other collider towards this one
    float separation = 0.0f;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Handed to OnCollisionEnter: what the receiving object touched.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // the other collider's body, null for a static collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;
    ContactPoint contact;               // the deepest point of the touch
    glm::vec3 relativeVelocity{0.0f};  // this body's velocity minus the other's, after the step

    int contactCount() const { return 1; }
    const ContactPoint& GetContact(int /*i*/) const { return contact; }
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // surface normal, facing the ray's origin side
    float distance = 0.0f;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
    Transform* transform() const;
    GameObject* gameObject() const;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << LayerMask::kIgnoreRaycast);

    // The nearest hit along the ray within maxDistance on the layers of layerMask.
    // Colliders take part from the physics step after they were enabled; disabled,
    // inactive and destroyed ones at once no longer do.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Collision matrix: by default every layer collides with every layer.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static bool LayersCollide(int layer1, int layer2) { return !GetIgnoreLayerCollision(layer1, layer2); }
    // The layers that `layer` collides with, as a mask.
    static int GetLayerCollisionMask(int layer);

    static glm::vec3 gravity();
    static void SetGravity(glm::vec3 g);

    // Whether ray casts hit triggers when a query says UseGlobal.
    static inline bool queriesHitTriggers = true;
    // Bodies moved farther than this in one step (a teleport, a restart) are not swept.
    static inline float maxSweepDistance = 2.0f;

    // Back to defaults: full matrix, gravity (0, −9.81, 0), queries hit triggers (tests).
    static void ResetSettings();

    // Joins the frame loop (again after FrameLoop::Reset). Bodies and colliders call it
    // themselves when they enable; the application calls it at start-up.
    static void Install();
    // Hash of every body's pose and velocities, for determinism checks.
    static uint64_t StateHash();
};

}  // namespace engine

// The Bullet world behind rigid bodies, colliders and queries (internal to the physics
// module: the only header that includes Bullet). It joins the frame loop as a subsystem:
// each fixed step it pushes transform changes into Bullet, steps, writes dynamic bodies
// back, sweeps fast shapes, and turns new touching pairs into enter callbacks. Static
// colliders that stand still rest outside the step until they move.
//
// Sections: object records · world · step · contacts · queries.
#pragma once
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/Physics.h"

namespace engine {
class Collider;
class GameObject;
class RigidBody;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

// ---- object records --------------------------------------------------------------------

// What a Bullet collision object stands for (its user pointer): one standalone collider, or
// a body whose compound shape holds its solid sphere and box colliders.
struct ObjectInfo {
    Collider* collider = nullptr;
    RigidBody* body = nullptr;  // the body the object moves with, if any
};

struct ColliderState {
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<void> meshCache;  // keeps a shared triangle tree or height data alive
    std::unique_ptr<btCollisionObject> object;  // when standalone (static, trigger, mesh)
    ObjectInfo info;
    btTransform offset = btTransform::getIdentity();  // shape within the collider's unscaled frame
    RigidBody* body = nullptr;  // attached body
    int childIndex = -1;        // index in the body's compound, −1 when standalone
    bool registered = false;    // enabled: the world tracks it
    bool inWorld = false;       // Bullet knows it: takes part in contacts and queries
    bool shapeDirty = true;
    uint64_t sequence = 0;      // registration order: the order the step syncs colliders in
    int registryIndex = -1;     // slot in the world's list of registered colliders
    int activeIndex = -1;       // slot in the step's list, −1 while resting
    uint32_t version = ~0u;     // transform version last pushed
    uint64_t bodyEpoch = 0;     // the world's body epoch when the owner was last looked up
    const Transform* parent = nullptr;
    glm::vec3 builtScale{0.0f};
    float minExtent = 0.0f;     // smallest half size, for the sweep threshold
};

struct BodyState {
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    ObjectInfo info;
    std::vector<Collider*> children;  // compound child i is children[i]
    bool registered = false;
    bool inWorld = false;
    bool settingsDirty = true;  // mass, kinematic, gravity, freeze
    bool wasKinematic = false;
    uint32_t version = ~0u;     // transform version after the last push or write-back
    btTransform lastPose = btTransform::getIdentity();  // where the last step left it
    bool skipSweep = false;     // teleported since the last step
    bool written = false;       // placed by a write this step (not carried by its velocity)
};

// ---- world ------------------------------------------------------------------------------

class PhysicsWorld : public Subsystem {
public:
    static PhysicsWorld& Get();
    void Install();

    void AddBody(RigidBody* b);
    void RemoveBody(RigidBody* b);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    // Puts a resting collider back into the step (its shape or transform changed).
    void Wake(Collider* c);
    void BodySettingsChanged(RigidBody* b);

    void PhysicsStep(float dt) override;
    void AfterPhysicsStep() override;

    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit* nearest, std::vector<RaycastHit>* all);
    uint64_t StateHash() const;
    void GravityChanged();

    // Settings (static so they survive world rebuilds and FrameLoop::Reset).
    static constexpr std::array<uint32_t, LayerMask::kLayerCount> FullMatrix() {
        std::array<uint32_t, LayerMask::kLayerCount> m{};
        for (auto& row : m) row = ~0u;
        return m;
    }
    // Row l: the layers that layer l collides with.
    static inline std::array<uint32_t, LayerMask::kLayerCount> collisionMatrix = FullMatrix();
    static inline glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    btDiscreteDynamicsWorld* dynamics() const { return world.get(); }
    static Collider* ResolveCollider(const btCollisionObject* obj, int childIndex);

private:
    PhysicsWorld() = default;
    void EnsureWorld();
    void DropWorldIfEmpty();

    // ---- step
    void SyncBody(RigidBody* b, float dt);
    void SyncCollider(Collider* c);
    void SyncActiveColliders();
    static void OnTransformMoved(Transform* t);
    void WakeCollidersOf(const GameObject& go);
    void Detach(Collider* c);
    void Attach(Collider* c, RigidBody* body);
    void ApplyBodySettings(RigidBody* b);
    void WriteBack();
    void Sweep(RigidBody* b);

    // ---- contacts
    struct Touch {
        uint64_t a = 0, b = 0;  // collider ids, a < b
        Collider* ca = nullptr;
        Collider* cb = nullptr;
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};  // from cb towards ca
        float depth = 0.0f;
    };
    struct Event {
        Handle<Collider> a, b;
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};
        bool trigger = false;
    };
    void AddTouch(Collider* x, Collider* y, glm::vec3 point, glm::vec3 normalTowardsX, float depth);
    void GatherManifolds();
    void DiffPairs();
    void Deliver(const Event& e);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;  // every registered collider, in no particular order
    // The colliders the step looks at: new, changed, moved, or with a body. A static collider
    // that stood still through a step rests outside it until its transform or shape changes,
    // so the thousands of still plants cost nothing per step.
    std::vector<Collider*> active;  // null where removed since the last step
    uint64_t nextSequence = 1;
    std::vector<Touch> touches, previous;
    std::vector<Event> events, delivering;
    uint64_t bodyEpoch = 1;  // grows whenever a body joins or leaves
    bool stepping = false;
};

inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline uint64_t Key(const Object* o) {
    ObjectId id = o->Id();
    return (uint64_t(id.generation) << 32) | id.index;
}

}  // namespace engine::physics_detail

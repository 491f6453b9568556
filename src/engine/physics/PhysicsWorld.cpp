/*
 * Couples the engine's rigid bodies and colliders to a Bullet world and turns its contacts into
 * one-time enter events, ray hits and a state hash. Registering the first body or collider creates
 * the world, and unregistering the last one drops it. PhysicsStep pushes moved transforms and
 * changed settings into Bullet, simulates, writes the poses back, then merges contact points and
 * sweeps into one touch list. Pairs absent from the previous step's list become queued events,
 * which AfterPhysicsStep delivers outside the step. Colliders with nothing to update leave the
 * active list until a move notice or a Wake call brings them back.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

// Sections: filters · mesh shapes · world · step · sweeps · contacts · queries · hash.

namespace engine::physics_detail {
namespace {

constexpr float kContactSlop = 0.01f;  // points closer than this count as touching
// Upper limit for every ray. Infinite or longer requests are first cut to the bounds of the world
// in Raycast, then to this length.
constexpr float kMaxRayLength = 1.0e5f;

// Reads back the record that Attach stores as user pointer. An object without one yields null, so
// callers have to test the result before using it.
const ObjectInfo* InfoOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
}

int LayerOf(const Component* c) { return c->gameObject() ? c->gameObject()->layer : 0; }

// The range test comes first because it guards both the array index and the shift. Only the row of
// a is read: layers 3 and 5 test bit 5, value 32, in row 3. The matrix must therefore be symmetric
// for the answer not to depend on the order of the arguments.
bool LayersCollide(int a, int b) {
    if (a < 0 || a >= LayerMask::kLayerCount || b < 0 || b >= LayerMask::kLayerCount) return false;
    return (PhysicsWorld::collisionMatrix[static_cast<size_t>(a)] & (1u << b)) != 0;
}

// The layer an object collides by: its collider's, or the body's for a compound.
int ObjectLayer(const ObjectInfo* i) { return i->collider ? LayerOf(i->collider) : LayerOf(i->body); }

// No body counts as not awake, so in PairWanted a static collider cannot keep a pair alive by
// itself. A body that merely wants to fall asleep still counts as awake.
bool BodyAwake(const RigidBody* b) {
    if (!b) return false;
    int s = b->State().body->getActivationState();
    return s != ISLAND_SLEEPING && s != DISABLE_SIMULATION;
}

// ---- filters ------------------------------------------------------------------------------

// Which pairs are tested: at least one side moves with a body that is awake, they do not move
// with the same body, and their layers collide. Static against static never is.
bool PairWanted(const ObjectInfo* a, const ObjectInfo* b) {
    if (!a || !b) return false;
    if (!a->body && !b->body) return false;
    // Both being null was ruled out above, so equality here means two objects that belong to one
    // body, such as its compound and its trigger.
    if (a->body == b->body) return false;
    if (!BodyAwake(a->body) && !BodyAwake(b->body)) return false;
    // A record without a collider stands for the compound of a body. While that compound has no
    // children there is nothing to touch, and ResolveCollider could name no collider for a
    // contact.
    if (!a->collider && a->body->State().children.empty()) return false;
    if (!b->collider && b->body->State().children.empty()) return false;
    return LayersCollide(ObjectLayer(a), ObjectLayer(b));
}

// Bullet asks this for each overlapping pair during the narrow phase, so changes to layers or
// sleep take effect without rebuilding pairs. The base version is deliberately not called: it
// rejects pairs whose Bullet objects are both inactive, while Attach leaves collider objects
// asleep even when their body is moving.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return PairWanted(InfoOf(a), InfoOf(b));
    }
};

// Broadphase pairs: only structural rules (layers and sleep change at run time).
class OverlapFilter : public btOverlapFilterCallback {
public:
    // Once installed, this callback replaces Bullet's group and mask test, so the filter values
    // passed when objects are added do not decide pairs. The answer depends on the body alone, and
    // a collider that changes body is detached and attached again, which makes Bullet ask anew.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* b = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;  // Bullet's own objects
        return (a->body || b->body) && a->body != b->body;
    }
};

// ---- mesh shapes --------------------------------------------------------------------------

// Built once per triangle mesh and shared by every collider of it (kept in physicsCache).
struct MeshCache {
    // Compared with the mesh's own address in CacheFor, so a cache pointer that arrived through a
    // copy of another mesh is not taken for this one's.
    const TriangleMesh* source = nullptr;
    // Height grid: heights reordered so that Bullet's rows run along +z.
    bool isGrid = false;
    int rows = 0, cols = 0;
    float cell = 1.0f;
    glm::vec3 origin{0.0f};
    float minHeight = 0.0f, maxHeight = 0.0f;
    std::vector<float> heights;
    // Triangle tree over a copy of the mesh (editing the mesh cannot pull data from under it).
    std::vector<float> vertices;
    std::vector<int> indices;
    // The array points into vertices and indices, and the tree points to the array. Members are
    // destroyed in reverse order of declaration, so the tree goes first and the data last; keep
    // this order.
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
};

// Returns the mesh's cache or builds it: a height grid when the mesh carries a usable one,
// otherwise a triangle tree. A mesh that yields neither is cached too, so its colliders do not
// repeat the scan and the log line on each attach.
std::shared_ptr<MeshCache> CacheFor(const TriangleMesh& mesh) {
    if (auto existing = std::static_pointer_cast<MeshCache>(mesh.physicsCache); existing && existing->source == &mesh)
        return existing;
    auto cache = std::make_shared<MeshCache>();
    cache->source = &mesh;
    const auto& g = mesh.grid;
    // One cell needs two samples in each direction, and the height count must equal rows times
    // columns because the loop below indexes by both. A grid that fails any of these tests falls
    // through to the triangle path.
    if (g && g->rows >= 2 && g->cols >= 2 && g->cellSize > 0.0f &&
        g->heights.size() == static_cast<size_t>(g->rows) * static_cast<size_t>(g->cols)) {
        cache->isGrid = true;
        cache->rows = g->rows;
        cache->cols = g->cols;
        cache->cell = g->cellSize;
        cache->origin = g->origin;
        cache->heights.resize(g->heights.size());
        cache->minHeight = cache->maxHeight = g->heights[0];
        for (int row = 0; row < g->rows; ++row) {
            // Rows are stored in reverse. With 3 rows of 4 columns, source row 0 is copied to
            // offset 8, row 1 stays at offset 4 and row 2 goes to offset 0.
            const float* src = &g->heights[static_cast<size_t>(row * g->cols)];
            std::memcpy(&cache->heights[static_cast<size_t>((g->rows - 1 - row) * g->cols)], src,
                        sizeof(float) * static_cast<size_t>(g->cols));
            for (int col = 0; col < g->cols; ++col) {
                cache->minHeight = std::min(cache->minHeight, src[col]);
                cache->maxHeight = std::max(cache->maxHeight, src[col]);
            }
        }
    } else {
        cache->vertices.reserve(mesh.positions.size() * 3);
        for (const glm::vec3& p : mesh.positions) cache->vertices.insert(cache->vertices.end(), {p.x, p.y, p.z});
        // Rounds down to whole triangles: 8 indices give 6, and the last two are ignored.
        const size_t n = mesh.indices.size() / 3 * 3;
        cache->indices.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t k = mesh.indices[i];
            if (k >= mesh.positions.size()) {
                Log::Info("mesh collider: triangle index {} outside {} vertices; the mesh gets no collider", k,
                          mesh.positions.size());
                // Emptying the list skips the tree below. BuildShape then sees a cache without a
                // tree and reports that there is no shape.
                cache->indices.clear();
                break;
            }
            cache->indices.push_back(static_cast<int>(k));
        }
        if (!cache->indices.empty()) {
            // Bullet keeps the pointers set here and copies nothing, so both vectors must not be
            // resized from this point on. The strides are the bytes per triangle and per vertex.
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(cache->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(cache->indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh.positions.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(cache->vertices.data());
            part.m_vertexStride = 3 * sizeof(float);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            cache->array = std::make_unique<btTriangleIndexVertexArray>();
            cache->array->addIndexedMesh(part, PHY_INTEGER);
            // The tree is built unscaled. Each collider wraps it in a scaled shape of its own, so
            // colliders with different scales can share it.
            cache->tree = std::make_unique<btBvhTriangleMeshShape>(cache->array.get(), true, true);
        }
    }
    mesh.physicsCache = cache;
    return cache;
}

// Shape of a collider at the given world scale (absolute), with its offset in the collider's
// unscaled frame. False when the collider has nothing to collide with.
bool BuildShape(Collider* c, glm::vec3 scale, ColliderState& s) {
    // The old shape goes before the cache it may read from, since height fields and scaled trees
    // point into that memory. The Bullet object that used the shape must already be gone, which
    // SyncCollider ensures by calling Detach before Attach.
    s.shape.reset();
    s.meshCache.reset();
    s.offset = btTransform::getIdentity();
    switch (c->kind()) {
        case Collider::Kind::Sphere: {
            auto* sc = static_cast<SphereCollider*>(c);
            // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 2, 3) becomes 1.5. The negated test that follows rejects a NaN radius as
            // well as zero and negative ones.
            float r = sc->radius() * std::max({scale.x, scale.y, scale.z});
            if (!(r > 0.0f)) return false;
            s.shape = std::make_unique<btSphereShape>(r);
            s.offset.setOrigin(ToBt(sc->center() * scale));
            s.minExtent = r;
            return true;
        }
        case Collider::Kind::Box: {
            auto* bc = static_cast<BoxCollider*>(c);
            // The floor keeps a flat box from having zero thickness: a size of 0 on one axis still
            // gives a half extent of 0.0001.
            glm::vec3 half = glm::max(bc->size() * scale * 0.5f, glm::vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            float smallest = std::min({half.x, half.y, half.z});
            // Bullet takes the margin out of the inside of a box, so it has to stay well below the
            // thinnest half extent. A half extent of 0.1 gets a margin of 0.02, and from 0.2
            // upwards the limit of 0.04 applies.
            box->setMargin(std::min(0.04f, 0.2f * smallest));
            s.shape = std::move(box);
            s.offset.setOrigin(ToBt(bc->center() * scale));
            s.minExtent = smallest;
            return true;
        }
        case Collider::Kind::Mesh: {
            auto* mc = static_cast<MeshCollider*>(c);
            const auto& mesh = mc->sharedMesh();
            if (!mesh || (mesh->indices.size() < 3 && !mesh->grid)) return false;
            auto cache = CacheFor(*mesh);
            // Keeps the cache alive as long as the shape, which only points into it. SyncCollider
            // also compares this pointer with the mesh's to notice a changed mesh.
            s.meshCache = cache;
            s.minExtent = 0.0f;
            if (cache->isGrid) {
                // Columns run along x and rows along z, with y (axis 1) up. The heights are read
                // in place from the cache, not copied.
                auto hf = std::make_unique<btHeightfieldTerrainShape>(cache->cols, cache->rows, cache->heights.data(),
                                                                      cache->minHeight, cache->maxHeight, 1, false);
                hf->setLocalScaling(btVector3(cache->cell * scale.x, scale.y, cache->cell * scale.z));
                // Bullet centres the field on its bounds; put it back where the grid lies.
                glm::vec3 centre(cache->origin.x + 0.5f * static_cast<float>(cache->cols - 1) * cache->cell,
                                 0.5f * (cache->minHeight + cache->maxHeight),
                                 cache->origin.z - 0.5f * static_cast<float>(cache->rows - 1) * cache->cell);
                // With 3 rows, 5 columns, a cell of 2, heights from 0 to 4 and an origin at x 0
                // and z 0, the centre is (4, 2, -2): rows lead from the origin towards negative z.
                // The scale is multiplied in here because PoseOf carries none.
                s.offset.setOrigin(ToBt(centre * scale));
                s.shape = std::move(hf);
                return true;
            }
            if (!cache->tree) return false;
            s.shape = std::make_unique<btScaledBvhTriangleMeshShape>(cache->tree.get(), ToBt(scale));
            return true;
        }
    }
    return false;
}

// Rotation and position only. Scale cannot be part of a rigid Bullet transform, so BuildShape puts
// it into the shape and its offset.
btTransform PoseOf(const Transform* t) {
    return btTransform(ToBt(t->rotation()), ToBt(t->position()));
}

// Finds the nearest enabled body on the collider's own object or above it. A disabled body is
// passed over and the search goes on upwards; null means that the collider is static.
RigidBody* FindBody(const Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        RigidBody* b = t->gameObject()->GetComponent<RigidBody>();
        if (b && b->enabled()) return b;
    }
    return nullptr;
}

// A collider takes part in queries when Bullet knows it and it is live.
bool Queryable(const Collider* c) {
    return c && c->State().inWorld && c->isActiveAndEnabled() && !c->gameObject()->IsDestroying();
}

}  // namespace

// ---- world --------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: components in static scenes may still unregister during exit.
    static PhysicsWorld* instance = new PhysicsWorld();
    return *instance;
}

void PhysicsWorld::Install() {
    // Idempotent, and again after FrameLoop::Reset has dropped every subsystem.
    FrameLoop::Remove(this);
    FrameLoop::Add(this);
}

// Called by every registration and does nothing once the world exists. The world keeps plain
// pointers to the parts built before it, so they have to outlive it.
void PhysicsWorld::EnsureWorld() {
    if (world) return;
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<Dispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<OverlapFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(btVector3(0, 0, 0));  // per body, see SyncBody
    // Bullet now refreshes bounds only for active objects. Code that moves a sleeping object has
    // to call updateSingleAabb itself, or the broadphase keeps finding it at its old place.
    world->setForceUpdateAllAabbs(false);
    Transform::SetMoveHandler(&PhysicsWorld::OnTransformMoved);
    touches.reserve(64);
    previous.reserve(64);
    events.reserve(32);
    delivering.reserve(32);
    Install();
}

// Does nothing during a step or while anything is registered. The world is released before its
// parts because its destructor still works through the broadphase and the dispatcher.
void PhysicsWorld::DropWorldIfEmpty() {
    if (!bodies.empty() || !colliders.empty() || stepping) return;
    // A fresh world for the next scene: identical inputs then give identical steps.
    world.reset();
    filter.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    touches.clear();
    previous.clear();
    active.clear();
}

void PhysicsWorld::AddBody(RigidBody* b) {
    BodyState& s = b->State();
    if (s.registered) return;
    EnsureWorld();
    s.registered = true;
    s.settingsDirty = true;
    // The body is only listed here. SyncBody adds it to Bullet at the next step, when its
    // transform is read for the first time.
    s.version = ~0u;
    bodies.push_back(b);
    // A new epoch makes each collider on the active list look up its body again. Resting colliders
    // are not on that list, so the ones below this body are woken explicitly. Those under a nearer
    // body are woken too, and FindBody gives them that same body again.
    ++bodyEpoch;
    // Resting colliders below it now move with it: they look their body up again.
    std::vector<Transform*> stack{b->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        WakeCollidersOf(*t->gameObject());
        for (Transform* child : t->Children()) stack.push_back(child);
    }
}

// Takes the colliders off before the body leaves Bullet, because Detach still edits the compound
// and refreshes the body's bounds. Children are removed from the back, so no other child has to
// change its slot. The colliders stay registered, and the next SyncCollider attaches them afresh.
void PhysicsWorld::RemoveBody(RigidBody* b) {
    BodyState& s = b->State();
    if (!s.registered) return;
    s.registered = false;
    // Its colliders fall back to static (or to a body above) at the next step.
    while (!s.children.empty()) Detach(s.children.back());
    // A collider with a body never rests, so the step's list holds every one of this body.
    for (Collider* c : active)
        if (c && c->State().body == b) Detach(c);
    if (s.inWorld) world->removeRigidBody(s.body.get());
    s.inWorld = false;
    // The erase keeps the order of the remaining bodies, which the step and StateHash both follow.
    bodies.erase(std::remove(bodies.begin(), bodies.end(), b), bodies.end());
    ++bodyEpoch;
    DropWorldIfEmpty();
}

void PhysicsWorld::AddCollider(Collider* c) {
    ColliderState& s = c->State();
    if (s.registered) return;
    EnsureWorld();
    s.registered = true;
    s.version = ~0u;
    // The sequence number records the order of registration. The position in the list cannot serve
    // for that, since RemoveCollider moves the last entry into the freed slot.
    s.sequence = nextSequence++;
    s.registryIndex = static_cast<int>(colliders.size());
    colliders.push_back(c);
    Wake(c);  // joins Bullet at the next step
}

// Puts a collider on the list visited by the next step. Repeated calls have no effect, as an index
// of zero or more means that it is already listed, and unregistered colliders are ignored.
void PhysicsWorld::Wake(Collider* c) {
    ColliderState& s = c->State();
    if (!s.registered || s.activeIndex >= 0) return;
    s.activeIndex = static_cast<int>(active.size());
    active.push_back(c);
}

void PhysicsWorld::OnTransformMoved(Transform* t) {
    // An inactive or dying object has no registered collider (a chunk being destroyed
    // unlinks thousands of resting plants).
    GameObject* go = t->gameObject();
    if (!go || !go->activeInHierarchy()) return;
    Get().WakeCollidersOf(*go);
}

void PhysicsWorld::WakeCollidersOf(const GameObject& go) {
    for (const auto& comp : go.Components())
        if (auto* c = dynamic_cast<Collider*>(comp.get())) Wake(c);
}

// Undoes AddCollider. The Bullet side goes first, then the registry slot, the active slot and the
// remembered touches, and finally the world itself if nothing is left.
void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderState& s = c->State();
    if (!s.registered) return;
    s.registered = false;
    Detach(c);
    // Constant time: a chunk switching off removes thousands of colliders at once.
    const auto slot = static_cast<size_t>(s.registryIndex);
    // Removing B from [A, B, C, D] moves D into slot 1 and sets its index to 1. If the removed
    // collider is itself the last one, it is assigned to itself, which is why its own index is
    // cleared only after the pop.
    colliders[slot] = colliders.back();
    colliders[slot]->State().registryIndex = s.registryIndex;
    colliders.pop_back();
    s.registryIndex = -1;
    if (s.activeIndex >= 0) {
        // Leaves a hole instead of erasing, so the indices held by the other listed colliders stay
        // right. Loops over the list skip nulls, and SyncActiveColliders closes the gaps.
        active[static_cast<size_t>(s.activeIndex)] = nullptr;
        s.activeIndex = -1;
    }
    // A pair that comes back after a re-enable is a new touch.
    uint64_t k = Key(c);
    previous.erase(std::remove_if(previous.begin(), previous.end(), [k](const Touch& t) { return t.a == k || t.b == k; }),
                   previous.end());
    DropWorldIfEmpty();
}

void PhysicsWorld::BodySettingsChanged(RigidBody* b) { b->State().settingsDirty = true; }

void PhysicsWorld::GravityChanged() {
    // Gravity is set on each body and not on the world, so a new value has to reach all of them.
    // It is applied at the next step.
    for (RigidBody* b : bodies) b->State().settingsDirty = true;
}

// Undoes Attach in either of its forms and may be called on a collider that is not attached. The
// collider stays registered, and clearing inWorld makes the next SyncCollider attach it again. The
// shape is kept until BuildShape replaces it.
void PhysicsWorld::Detach(Collider* c) {
    ColliderState& s = c->State();
    if (s.childIndex >= 0 && s.body) {
        BodyState& bs = s.body->State();
        int i = s.childIndex;
        bs.compound->removeChildShapeByIndex(i);  // moves the last child into slot i
        // The children list repeats Bullet's move so that both keep the same indices. Removing A
        // from [A, B, C] puts C into slot 0 with child index 0; removing the last child moves
        // nothing, and the size test skips the index update.
        bs.children[static_cast<size_t>(i)] = bs.children.back();
        bs.children.pop_back();
        if (static_cast<size_t>(i) < bs.children.size()) bs.children[static_cast<size_t>(i)]->State().childIndex = i;
        // The inertia is computed from the children, so a change among them has to pass through
        // ApplyBodySettings again.
        bs.settingsDirty = true;
        if (bs.inWorld) world->updateSingleAabb(bs.body.get());
    }
    if (s.object && s.inWorld) world->removeCollisionObject(s.object.get());
    s.object.reset();
    s.childIndex = -1;
    s.body = nullptr;
    s.info.body = nullptr;
    s.inWorld = false;
    s.version = ~0u;
}

// Expects a detached collider. Solid spheres and boxes of a body become children of its compound;
// static colliders, triggers and meshes get a collision object of their own.
void PhysicsWorld::Attach(Collider* c, RigidBody* body) {
    ColliderState& s = c->State();
    glm::vec3 scale = glm::abs(c->transform()->lossyScale());
    // Remembered so that SyncCollider can tell when the scale has changed and the shape must be
    // rebuilt.
    s.builtScale = scale;
    s.shapeDirty = false;
    s.body = body;
    s.info.body = body;
    s.version = c->transform()->version();
    if (!BuildShape(c, scale, s)) {
        s.inWorld = true;  // known, but without a shape it touches nothing and no ray hits it
        return;
    }
    const btTransform pose = PoseOf(c->transform()) * s.offset;
    // A trigger needs the no-response flag, which applies to a whole object and would turn off the
    // solid children with it. A concave mesh offers Bullet no inertia to work with, so it stays
    // outside the compound as well.
    const bool compoundChild = body && !c->isTrigger() && c->kind() != Collider::Kind::Mesh;
    if (compoundChild) {
        BodyState& bs = body->State();
        // The child's pose relative to the body: without rotation, a body at x 10 and a collider
        // at x 12 give a local x of 2.
        btTransform local = PoseOf(body->transform()).inverse() * pose;
        // The count before the insertion is the index that the new child gets, both in the
        // compound and in the children list.
        s.childIndex = bs.compound->getNumChildShapes();
        bs.compound->addChildShape(local, s.shape.get());
        bs.children.push_back(c);
        bs.settingsDirty = true;
        if (bs.inWorld) world->updateSingleAabb(bs.body.get());
    } else {
        if (body && c->kind() == Collider::Kind::Mesh && !body->isKinematic() && !c->isTrigger())
            Log::Info("mesh collider on '{}' moves with a dynamic body but adds nothing to its mass",
                      c->gameObject()->name);
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setWorldTransform(pose);
        int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.object->setCollisionFlags(flags);
        s.object->setFriction(0.6f);
        // Bullet stores only the address, so the collider state must not move in memory while this
        // object exists.
        s.object->setUserPointer(&s.info);
        world->addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        s.object->setActivationState(ISLAND_SLEEPING);  // its AABB is refreshed when it moves
    }
    s.inWorld = true;
}

// ---- step ---------------------------------------------------------------------------------

void PhysicsWorld::ApplyBodySettings(RigidBody* b) {
    BodyState& s = b->State();
    btRigidBody& rb = *s.body;
    s.settingsDirty = false;
    const bool kinematic = b->isKinematic();
    // Only a switch between kinematic and dynamic takes the body out of the world. Adding it again
    // drops the pairs and contacts that were cached for the old mode.
    const bool readd = s.inWorld && kinematic != s.wasKinematic;
    if (readd) world->removeRigidBody(&rb);
    if (kinematic) {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        // A mass of zero makes Bullet mark the body as static, so the static flag is cleared here,
        // after setMassProps. In the reverse order the body would end up both static and
        // kinematic.
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        const float m = b->mass();
        btVector3 inertia(0, 0, 0);
        if (s.children.size() == 1) s.compound->getChildShape(0)->calculateLocalInertia(m, inertia);
        else if (!s.children.empty()) s.compound->calculateLocalInertia(m, inertia);
        else inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);
        rb.setMassProps(m, inertia);
    }
    rb.setAngularFactor(b->freezeRotation() ? 0.0f : 1.0f);
    rb.setGravity(!kinematic && b->useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    rb.updateInertiaTensor();
    s.wasKinematic = kinematic;
    if (readd) {
        world->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        rb.activate(true);
    }
}

// Brings one body up to date before the simulation: adds it to Bullet if needed, takes over a
// transform moved by the game, then applies drag and the limit on spin.
void PhysicsWorld::SyncBody(RigidBody* b, float dt) {
    BodyState& s = b->State();
    btRigidBody& rb = *s.body;
    Transform* t = b->transform();
    if (!s.inWorld) {
        btTransform pose = PoseOf(t);
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        // The sweep starts from lastPose. Setting it to the first pose keeps a new body from being
        // swept in from elsewhere.
        s.lastPose = pose;
        s.version = t->version();
        if (s.settingsDirty) ApplyBodySettings(b);
        s.wasKinematic = b->isKinematic();
        world->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        rb.activate(true);
        s.inWorld = true;
    }
    if (t->version() != s.version) {
        // The game moved it: a dynamic body jumps there (swept below); a kinematic one travels
        // there during the step, so Bullet sees its velocity and pushes what it meets.
        btTransform pose = PoseOf(t);
        rb.setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the gap between its interpolation and
        // world transforms: a move of 0.1 with a dt of 0.02 gives 5 units per second. Moving both
        // transforms closes the gap, so dynamic bodies and moves that skip the sweep gain no
        // velocity from the jump.
        if (!b->isKinematic() || s.skipSweep) rb.setInterpolationWorldTransform(pose);
        rb.activate(true);
        s.version = t->version();
        s.written = true;
        if (s.skipSweep) s.lastPose = pose;
    }
    if (!b->isKinematic() && BodyAwake(b)) {
        // Dividing, instead of subtracting a share, keeps strong drag from reversing the motion. A
        // speed of 10 with drag 0.5 and a dt of 0.02 becomes 10 / 1.01, about 9.9.
        if (b->drag() > 0.0f) rb.setLinearVelocity(rb.getLinearVelocity() / (1.0f + b->drag() * dt));
        btVector3 w = rb.getAngularVelocity();
        if (b->angularDrag() > 0.0f) w /= (1.0f + b->angularDrag() * dt);
        float len = w.length();
        // Shortens the vector and keeps its axis: a spin of 14 with a limit of 7 is halved.
        if (len > b->maxAngularVelocity() && len > 0.0f) w *= b->maxAngularVelocity() / len;
        rb.setAngularVelocity(w);
    }
}

// Brings one collider up to date in the cheapest way that suffices. A change of body, shape, mesh
// or scale rebuilds it, a mere move updates its pose, and otherwise nothing is touched.
void PhysicsWorld::SyncCollider(Collider* c) {
    ColliderState& s = c->State();
    Transform* t = c->transform();
    // The owning body is looked up again only when bodies came or went or the object moved
    // to another parent (thousands of static plants cost nothing here).
    RigidBody* body = s.body;
    if (s.bodyEpoch != bodyEpoch || s.parent != t->parent() || !s.inWorld) {
        body = FindBody(c);
        s.bodyEpoch = bodyEpoch;
        s.parent = t->parent();
    }
    glm::vec3 scale = glm::abs(t->lossyScale());
    // A changed mesh is recognised only by its cache pointer, so an edit in place is noticed once
    // physicsCache no longer holds the cache that this collider was built from.
    const bool meshChanged = c->kind() == Collider::Kind::Mesh && s.meshCache &&
                             (!static_cast<MeshCollider*>(c)->sharedMesh() ||
                              static_cast<MeshCollider*>(c)->sharedMesh()->physicsCache != s.meshCache);
    // The tolerance keeps rounding noise in the world scale from rebuilding the shape at every
    // step.
    if (!s.inWorld || body != s.body || s.shapeDirty || meshChanged ||
        glm::any(glm::greaterThan(glm::abs(scale - s.builtScale), glm::vec3(1e-6f)))) {
        Detach(c);
        Attach(c, body);
        return;
    }
    if (t->version() == s.version || !s.shape) return;
    s.version = t->version();
    const btTransform pose = PoseOf(t) * s.offset;
    if (s.childIndex >= 0) {
        BodyState& bs = s.body->State();
        // A child's pose is relative to the body, so the body's current transform has to be taken
        // out. The last argument makes Bullet recompute the bounds of the compound.
        bs.compound->updateChildTransform(s.childIndex, PoseOf(s.body->transform()).inverse() * pose, true);
    } else if (s.object) {
        s.object->setWorldTransform(pose);
        world->updateSingleAabb(s.object.get());
    }
}

namespace {
// A collider that the step would leave alone until its transform or shape changes: static
// (no body), known to Bullet, its shape and pose pushed. Mesh colliders stay in the step,
// since their mesh can be edited in place.
bool CanRest(const Collider* c) {
    const ColliderState& s = c->State();
    // A collider without a shape may rest whatever its version says, because SyncCollider ignores
    // its moves anyway.
    return s.registered && s.inWorld && !s.body && c->kind() != Collider::Kind::Mesh && !s.shapeDirty &&
           (s.version == c->transform()->version() || !s.shape);
}
}  // namespace

void PhysicsWorld::SyncActiveColliders() {
    // In registration order, as if every collider were visited.
    auto bySequence = [](const Collider* a, const Collider* b) {
        const uint64_t sa = a ? a->State().sequence : 0, sb = b ? b->State().sequence : 0;
        return sa < sb;
    };
    // The order decides the order of children in a compound and of objects in Bullet, so it has to
    // repeat from run to run. Holes sort as sequence 0, towards the front. After a sort the stored
    // indices must be renewed, since RemoveCollider uses them to find the slot to blank.
    if (!std::is_sorted(active.begin(), active.end(), bySequence)) {
        std::sort(active.begin(), active.end(), bySequence);
        for (size_t i = 0; i < active.size(); ++i)
            if (active[i]) active[i]->State().activeIndex = static_cast<int>(i);
    }
    for (size_t i = 0; i < active.size(); ++i)
        if (Collider* c = active[i]) SyncCollider(c);
    // Still colliders leave the list and hear of their next move; holes close.
    size_t kept = 0;
    // Compacts in place: [A, null, B, C] with B at rest becomes [A, C]. The write position never
    // passes the read position, so no entry is overwritten before it has been visited.
    for (Collider* c : active) {
        if (!c) continue;
        ColliderState& s = c->State();
        if (CanRest(c)) {
            // The index is cleared before the notice is armed, because Wake ignores a collider
            // that still seems to be listed.
            s.activeIndex = -1;
            c->transform()->ArmMoveNotice();
            continue;
        }
        s.activeIndex = static_cast<int>(kept);
        active[kept++] = c;
    }
    active.resize(kept);
}

// Copies the simulated poses to the transforms. Kinematic bodies are left out since the game owns
// their pose, and sleeping ones because they have not moved.
void PhysicsWorld::WriteBack() {
    for (RigidBody* b : bodies) {
        BodyState& s = b->State();
        if (!s.inWorld || b->isKinematic() || !BodyAwake(b)) continue;
        btRigidBody& rb = *s.body;
        btVector3 w = rb.getAngularVelocity();
        float len = w.length();
        // SyncBody limited the spin before the simulation, but contacts solved during the step can
        // raise it again.
        if (len > b->maxAngularVelocity() && len > 0.0f) rb.setAngularVelocity(w * (b->maxAngularVelocity() / len));
        const btTransform& pose = rb.getWorldTransform();
        b->transform()->SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
        // Taking over the new version marks this write as our own. Otherwise the next SyncBody
        // would read it as a move made by the game.
        s.version = b->transform()->version();
    }
}

// The order matters: bodies before the colliders that hang on them, colliders before settings, and
// contacts only after the simulation. Passing 0 as the number of substeps makes Bullet advance
// exactly once by dt, without interpolation.
void PhysicsWorld::PhysicsStep(float dt) {
    if (!world) return;
    stepping = true;
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(bodies[i], dt);
    SyncActiveColliders();
    // A second look at the settings, because attaching or detaching colliders has just marked
    // bodies whose inertia must be computed again.
    for (RigidBody* b : bodies)
        if (b->State().settingsDirty) ApplyBodySettings(b);
    // Objects that follow a moving body but are not part of its compound.
    world->stepSimulation(dt, 0, dt);
    WriteBack();
    for (Collider* c : active) {
        if (!c) continue;
        ColliderState& s = c->State();
        // Triggers and meshes on a body are separate Bullet objects, so the simulation does not
        // carry them along. They are moved here, after WriteBack, for those whose transform
        // version has changed.
        if (s.object && s.body && s.version != c->transform()->version()) {
            s.version = c->transform()->version();
            s.object->setWorldTransform(PoseOf(c->transform()) * s.offset);
            world->updateSingleAabb(s.object.get());
        }
    }
    touches.clear();
    GatherManifolds();
    for (RigidBody* b : bodies) Sweep(b);
    DiffPairs();
    stepping = false;
}

// ---- sweeps -------------------------------------------------------------------------------

namespace {
// Collects every collider a shape meets along its path, not only the nearest.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    // The body being swept. Objects that belong to it are left out, or each sweep would begin by
    // hitting the body's own colliders.
    const RigidBody* self = nullptr;
    int layer = 0;
    struct Hit {
        const btCollisionObject* object;
        int child;
        glm::vec3 point, normal;
        float fraction;
    };
    float firstSolid = 1.0f;  // path fraction of the first solid (non-trigger) hit
    btVector3 motion{0, 0, 0};  // unit direction of the path
    // Holds up to 16 hits for each swept shape; once it is full, further results are ignored.
    Hit hits[16];
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* info = InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!info || info->body == self) return false;
        if (!info->collider && info->body->State().children.empty()) return false;
        return LayersCollide(layer, ObjectLayer(info));
    }
    // Records a hit and notes how far the shape may travel. A surface stops it only if the normal
    // faces the motion by more than a tenth: falling straight onto a floor gives -1 and stops,
    // sliding along it gives 0 and does not. Triggers never stop it, as they have no contact
    // response.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (count == 16) return m_closestHitFraction;
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // One hit is kept for each collider. The index is a triangle number for a mesh but a child
        // number for a compound, so objects with a single collider match on the object alone and
        // compounds on the child as well.
        for (int i = 0; i < count; ++i)
            if (hits[i].object == r.m_hitCollisionObject && (hits[i].child == child || info(r)->collider))
                return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits[count++] = {r.m_hitCollisionObject, child, ToGlm(r.m_hitPointLocal), ToGlm(n), r.m_hitFraction};
        // Only surfaces the shape runs into stop it; the ground it slides along does not.
        if (r.m_hitCollisionObject->hasContactResponse() && n.dot(motion) < -0.1f * n.length())
            firstSolid = std::min(firstSolid, r.m_hitFraction);
        return m_closestHitFraction;  // keep going: everything along the path counts
    }
    static const ObjectInfo* info(const btCollisionWorld::LocalConvexResult& r) { return InfoOf(r.m_hitCollisionObject); }
};
}  // namespace

// Finds what a fast body passed through between its last pose and this one, which contacts at the
// end pose alone would miss. Each child shape is swept on its own, and its hits join the touches
// of this step.
void PhysicsWorld::Sweep(RigidBody* b) {
    BodyState& s = b->State();
    const btTransform now = s.body->getWorldTransform();
    const btTransform from = s.lastPose;
    const bool skip = s.skipSweep;
    const bool written = s.written;
    // Updated before the early returns, so that the next sweep starts from the current pose and
    // both flags last for one step only.
    s.lastPose = now;
    s.skipSweep = false;
    s.written = false;
    if (!s.inWorld || skip || s.children.empty()) return;
    const float moved = (now.getOrigin() - from.getOrigin()).length();
    // A longer move counts as a jump, not as travel, and touches nothing on the way.
    if (moved > Physics::maxSweepDistance) return;
    float firstSolid = 1.0f;
    for (size_t i = 0; i < s.children.size(); ++i) {
        Collider* c = s.children[i];
        const ColliderState& cs = c->State();
        // Short moves are left to the ordinary contacts: a sphere of radius 0.5 is swept only
        // after moving more than 0.125. The test also guarantees that the division by moved below
        // is not by zero, since spheres and boxes have a positive extent.
        if (moved <= 0.25f * cs.minExtent) continue;
        auto* convex = dynamic_cast<btConvexShape*>(cs.shape.get());
        if (!convex) continue;
        const btTransform& local = s.compound->getChildTransform(static_cast<int>(i));
        SweepCallback cb;
        cb.self = b;
        cb.layer = LayerOf(c);
        cb.motion = (now.getOrigin() - from.getOrigin()) / moved;
        world->convexSweepTest(convex, from * local, now * local, cb, 0.0f);
        for (int h = 0; h < cb.count; ++h) {
            Collider* other = ResolveCollider(cb.hits[h].object, cb.hits[h].child);
            // The depth of 0 lets a penetrating contact of the same pair win in DiffPairs.
            if (other) AddTouch(c, other, cb.hits[h].point, cb.hits[h].normal, 0.0f);
        }
        firstSolid = std::min(firstSolid, cb.firstSolid);
    }
    // A dynamic body that its velocity carried into a solid stops where it first touched it;
    // the next step's contact does the rest. Bodies placed by writes stay where they were put.
    if (!written && !b->isKinematic() && firstSolid < 1.0f) {
        btTransform stop = now;
        // Going from x 0 to x 2 with the first solid at 0.25 puts the body at x 0.5. Only the
        // position is pulled back; the rotation stays as simulated and the velocity is not changed
        // here.
        stop.setOrigin(from.getOrigin().lerp(now.getOrigin(), firstSolid));
        s.body->setWorldTransform(stop);
        s.body->setInterpolationWorldTransform(stop);
        world->updateSingleAabb(s.body.get());
        b->transform()->SetPosition(ToGlm(stop.getOrigin()));
        // As in WriteBack, the version is taken over so that this correction does not pass for a
        // move by the game. The next sweep then starts from the stopping point.
        s.version = b->transform()->version();
        s.lastPose = stop;
    }
}

// ---- contacts -----------------------------------------------------------------------------

Collider* PhysicsWorld::ResolveCollider(const btCollisionObject* obj, int childIndex) {
    const ObjectInfo* info = InfoOf(obj);
    if (!info) return nullptr;
    if (info->collider) return info->collider;
    const auto& children = info->body->State().children;
    if (children.empty()) return nullptr;
    // Bullet does not always supply a child index. With -1, or any other value out of range, the
    // first child answers for the whole compound.
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= children.size()) return children[0];
    return children[static_cast<size_t>(childIndex)];
}

// Stores each pair with the smaller key first, so that a pair reported in either order compares
// equal in DiffPairs. With keys 7 and 3 the two sides are swapped and the normal is negated, which
// keeps it pointing towards the side stored first.
void PhysicsWorld::AddTouch(Collider* x, Collider* y, glm::vec3 point, glm::vec3 normalTowardsX, float depth) {
    if (!x || !y || x == y) return;
    if (!LayersCollide(LayerOf(x), LayerOf(y))) return;
    Touch t;
    uint64_t kx = Key(x), ky = Key(y);
    if (kx < ky) {
        t = {kx, ky, x, y, point, normalTowardsX, depth};
    } else {
        t = {ky, kx, y, x, point, -normalTowardsX, depth};
    }
    touches.push_back(t);
}

void PhysicsWorld::GatherManifolds() {
    const int n = dispatcher->getNumManifolds();
    for (int m = 0; m < n; ++m) {
        btPersistentManifold* pm = dispatcher->getManifoldByIndexInternal(m);
        const int points = pm->getNumContacts();
        if (points == 0) continue;
        // The deepest point of each collider pair in this manifold.
        int best = -1;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = pm->getContactPoint(p);
            // Distances are negative when the shapes overlap: 0.02 is skipped, 0.005 still counts
            // as touching, and -0.03 is stored below as a depth of 0.03.
            if (pt.getDistance() > kContactSlop) continue;
            if (best < 0 || pt.getDistance() < pm->getContactPoint(best).getDistance()) best = p;
        }
        if (best < 0) continue;
        const btManifoldPoint& pt = pm->getContactPoint(best);
        // For a compound these indices name the child that was hit, which is how a contact on a
        // body is traced to one of its colliders.
        Collider* c0 = ResolveCollider(pm->getBody0(), pt.m_index0);
        Collider* c1 = ResolveCollider(pm->getBody1(), pt.m_index1);
        // Bullet's normal is on body 1, pointing towards body 0.
        AddTouch(c0, c1, ToGlm(pt.getPositionWorldOnB()), ToGlm(pt.m_normalWorldOnB), -pt.getDistance());
    }
}

// Reduces the touches to one per pair and queues an event for each pair that the previous step did
// not have. Pairs that have ended produce nothing.
void PhysicsWorld::DiffPairs() {
    auto byKey = [](const Touch& l, const Touch& r) {
        if (l.a != r.a) return l.a < r.a;
        if (l.b != r.b) return l.b < r.b;
        return l.depth > r.depth;  // deepest first, kept by unique
    };
    std::sort(touches.begin(), touches.end(), byKey);
    touches.erase(std::unique(touches.begin(), touches.end(),
                              [](const Touch& l, const Touch& r) { return l.a == r.a && l.b == r.b; }),
                  touches.end());
    // Both lists are sorted by key, so a single pass compares them. With (1,2) and (3,4) before,
    // and (1,2) and (2,5) now, only (2,5) becomes an event.
    size_t j = 0;
    for (const Touch& t : touches) {
        while (j < previous.size() && (previous[j].a < t.a || (previous[j].a == t.a && previous[j].b < t.b))) ++j;
        if (j < previous.size() && previous[j].a == t.a && previous[j].b == t.b) continue;
        Event e;
        e.a = t.ca;
        e.b = t.cb;
        e.point = t.point;
        e.normal = t.normal;
        e.trigger = t.ca->isTrigger() || t.cb->isTrigger();
        events.push_back(e);
    }
    // The current list becomes the reference for the next step. The older one is left in touches,
    // which PhysicsStep clears before use, so its memory is reused.
    previous.swap(touches);
}

namespace {
// Sends to every live, enabled component of the object (components added meanwhile included).
template <class F>
void SendTo(GameObject* go, F f) {
    if (!go || go->IsDestroying() || !go->activeInHierarchy()) return;
    // Walks by index and reads the size anew each time, because a callback may add components and
    // so move the list's storage.
    for (size_t i = 0; i < go->Components().size(); ++i) {
        Component* comp = go->Components()[i].get();
        if (comp->IsRemoved() || !comp->isActiveAndEnabled() || dynamic_cast<Transform*>(comp)) continue;
        f(comp);
        // A callback may have destroyed or switched off the object, in which case its remaining
        // components hear nothing.
        if (go->IsDestroying() || !go->activeInHierarchy()) return;
    }
}

// Unlike Queryable, this does not ask whether Bullet knows the collider, so an event can still be
// delivered for one that is waiting to be attached again.
bool Live(const Collider* c) { return c && c->isActiveAndEnabled() && !c->gameObject()->IsDestroying(); }

// One side of a pair: its own object, then its body's object when that is another one.
void DeliverSide(Collider* self, Collider* other, bool trigger, glm::vec3 point, glm::vec3 normalTowardsSelf) {
    RigidBody* body = self->attachedRigidbody();
    GameObject* targets[2] = {self->gameObject(),
                              body && body->gameObject() != self->gameObject() ? body->gameObject() : nullptr};
    for (GameObject* go : targets) {
        // Checked again for each target, as callbacks on the first object may have disabled or
        // destroyed either collider. A null target can only be the second, so returning skips
        // nothing.
        if (!go || !Live(self) || !Live(other)) return;
        if (trigger) {
            SendTo(go, [&](Component* comp) {
                if (Live(other)) comp->OnTriggerEnter(other);
            });
        } else {
            Collision col;
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = other->gameObject();
            col.transform = other->transform();
            col.contact = {point, normalTowardsSelf, 0.0f, self, other};
            // Velocities are read at delivery, not at the moment of contact, and a side without a
            // body counts as still. Along one axis, 5 for this side and -2 for the other give 7.
            glm::vec3 vs = body ? body->velocity() : glm::vec3(0.0f);
            glm::vec3 vo = col.rigidbody ? col.rigidbody->velocity() : glm::vec3(0.0f);
            col.relativeVelocity = vs - vo;
            SendTo(go, [&](Component* comp) {
                if (Live(other)) comp->OnCollisionEnter(col);
            });
        }
    }
}
}  // namespace

void PhysicsWorld::Deliver(const Event& e) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!Live(a) || !Live(b)) return;
    DeliverSide(a, b, e.trigger, e.point, e.normal);
    // The callbacks of the first side may have destroyed either collider, so both handles are
    // resolved again before the second side is told. That side gets the reversed normal, pointing
    // towards itself.
    a = e.a.Get();
    b = e.b.Get();
    if (!Live(a) || !Live(b)) return;
    DeliverSide(b, a, e.trigger, e.point, -e.normal);
}

void PhysicsWorld::AfterPhysicsStep() {
    if (events.empty()) return;
    // After the swap, events queued by a callback go into the other list. They cannot disturb the
    // loop below and wait for the next delivery.
    delivering.swap(events);  // callbacks may run steps' worth of code, never a step itself
    for (const Event& e : delivering) Deliver(e);
    delivering.clear();
}

// ---- queries ------------------------------------------------------------------------------

namespace {
struct RayCallback : btCollisionWorld::RayResultCallback {
    int mask = ~0;
    bool hitTriggers = true;
    btVector3 from, to;
    float length = 0.0f;
    // Chooses the mode: with a list every accepted hit is appended, without one only the nearest
    // is kept.
    std::vector<RaycastHit>* all = nullptr;
    RaycastHit nearest;
    bool found = false;

    bool Accept(const Collider* c) const {
        if (!Queryable(c)) return false;
        if (c->isTrigger() && !hitTriggers) return false;
        return (mask & LayerMask::Bit(LayerOf(c))) != 0;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* info = InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!info) return false;
        if (info->collider) return Accept(info->collider);
        return !info->body->State().children.empty();  // children are checked one by one
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ResolveCollider(r.m_collisionObject, child);
        // For a compound, needsCollision let the whole body through. Layer, trigger and active
        // state are therefore tested here for the child that was actually hit.
        if (!Accept(c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.point = ToGlm(from.lerp(to, r.m_hitFraction));
        hit.normal = glm::normalize(ToGlm(n));
        // The fraction runs from 0 to 1 along the ray, so 0.25 on a ray of length 40 is a distance
        // of 10.
        hit.distance = r.m_hitFraction * length;
        hit.collider = c;
        hit.rigidbody = c->attachedRigidbody();
        if (all) {
            all->push_back(hit);
            // Returning the fraction unchanged keeps Bullet from shortening the ray, so hits
            // further away are reported as well.
            return m_closestHitFraction;
        }
        if (!found || r.m_hitFraction < m_closestHitFraction) {
            nearest = hit;
            found = true;
            // Shortens the ray to this hit, which lets Bullet pass over anything behind it.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
    }
};
}  // namespace

// Casts against the poses that Bullet currently holds, so a transform moved since the last step is
// not seen yet. The direction may have any length but zero. Hits are appended to the list without
// clearing it, so it should come in empty: the sort and the return value cover all its entries,
// and nearest is not filled in that mode.
bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask, bool hitTriggers,
                           RaycastHit* nearest, std::vector<RaycastHit>* all) {
    if (!world) return false;
    glm::vec3 dir = glm::normalize(direction);
    float length = maxDistance;
    if (!std::isfinite(length) || length > kMaxRayLength) {
        // An endless ray only needs to reach past everything in the world.
        btVector3 lo, hi;
        world->getBroadphase()->getBroadphaseAabb(lo, hi);
        glm::vec3 l = ToGlm(lo), h = ToGlm(hi);
        if (!std::isfinite(l.x) || !std::isfinite(h.x) || l.x > h.x) return false;
        // The distance to the centre of the bounds, plus half their diagonal, plus 1 to spare. For
        // a cube from -10 to 10 seen from its centre this is 0 + 17.32 + 1, about 18.3.
        float reach = glm::length(0.5f * (l + h) - origin) + 0.5f * glm::length(h - l) + 1.0f;
        length = std::min({length, reach, kMaxRayLength});
    }
    RayCallback cb;
    cb.mask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * length);
    cb.length = length;
    cb.all = all;
    world->rayTest(cb.from, cb.to, cb);
    if (all) {
        std::sort(all->begin(), all->end(), [](const RaycastHit& l, const RaycastHit& r) { return l.distance < r.distance; });
        return !all->empty();
    }
    if (cb.found && nearest) *nearest = cb.nearest;
    return cb.found;
}

// ---- hash ---------------------------------------------------------------------------------

uint64_t PhysicsWorld::StateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        uint32_t bits;
        // Hashes the exact bits, not the rounded value, so a difference in the last digit shows,
        // and 0 and -0 count as different. The bytes are taken by shifting, lowest first, whatever
        // the byte order of the machine.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (const RigidBody* b : bodies) {
        // Reads Bullet's own pose and not the Transform. Each body adds 13 floats: position 3,
        // rotation 4, and linear and angular velocity 3 each.
        const btRigidBody& rb = *b->State().body;
        const btTransform& t = rb.getWorldTransform();
        const btQuaternion q = t.getRotation();
        for (int i = 0; i < 3; ++i) mix(t.getOrigin()[i]);
        for (int i = 0; i < 4; ++i) mix(q[i]);
        for (int i = 0; i < 3; ++i) mix(rb.getLinearVelocity()[i]);
        for (int i = 0; i < 3; ++i) mix(rb.getAngularVelocity()[i]);
    }
    return h;
}

}  // namespace engine::physics_detail

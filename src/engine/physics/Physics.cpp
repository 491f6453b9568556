/*
 * Forwards the game's physics calls to the single PhysicsWorld after checking their arguments. Bad
 * rays count as misses and bad layer numbers as layers that collide with nothing, so neither
 * reaches the world. The collision matrix and gravity are static members of PhysicsWorld; the
 * trigger and sweep settings live in Physics itself.
 */
#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {
using physics_detail::PhysicsWorld;

namespace {
bool ValidLayer(int l) { return l >= 0 && l < LayerMask::kLayerCount; }
// The direction needn't have unit length, but its squared length must exceed 1e-12, so a length of
// about a millionth or less is rejected. An infinite distance is allowed, NaN is not.
bool ValidRay(glm::vec3 origin, glm::vec3 direction, float maxDistance) {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
           std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z) &&
           glm::dot(direction, direction) > 1e-12f && maxDistance > 0.0f && !std::isnan(maxDistance);
}
// An explicit Ignore or Collide overrides the global switch; only UseGlobal consults it.
bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}
}  // namespace

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // A rejected ray returns before hit is written, so the caller's record keeps its old contents.
    if (!ValidRay(origin, direction, maxDistance)) return false;
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), &hit,
                                       nullptr);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    // Here the list is passed in place of the single hit; an invalid ray leaves it empty.
    if (ValidRay(origin, direction, maxDistance))
        PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), nullptr, &hits);
    return hits;
}

// Both rows change together, so the matrix stays symmetric and the order of the layers doesn't
// matter. Ignoring 8 and 11 clears bit 11 in row 8 and bit 8 in row 11.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return;
    auto& m = PhysicsWorld::collisionMatrix;
    if (ignore) {
        m[static_cast<size_t>(layer1)] &= ~(1u << layer2);
        m[static_cast<size_t>(layer2)] &= ~(1u << layer1);
    } else {
        m[static_cast<size_t>(layer1)] |= 1u << layer2;
        m[static_cast<size_t>(layer2)] |= 1u << layer1;
    }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // An invalid layer reads as ignored, which makes LayersCollide false for it.
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return true;
    return (PhysicsWorld::collisionMatrix[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
}

int Physics::GetLayerCollisionMask(int layer) {
    return ValidLayer(layer) ? static_cast<int>(PhysicsWorld::collisionMatrix[static_cast<size_t>(layer)]) : 0;
}

glm::vec3 Physics::gravity() { return PhysicsWorld::gravity; }
void Physics::SetGravity(glm::vec3 g) {
    PhysicsWorld::gravity = g;
    // Called after the new value is stored, so the world finds it already in place.
    PhysicsWorld::Get().GravityChanged();
}

void Physics::ResetSettings() {
    // All 32 bits set: each layer collides with every layer, itself included.
    for (auto& row : PhysicsWorld::collisionMatrix) row = ~0u;
    queriesHitTriggers = true;
    maxSweepDistance = 2.0f;
    // Goes through the setter so that the world is told of the change.
    SetGravity({0.0f, -9.81f, 0.0f});
}

void Physics::Install() { PhysicsWorld::Get().Install(); }
uint64_t Physics::StateHash() { return PhysicsWorld::Get().StateHash(); }

}  // namespace engine

/*
 * Destroys tagged plants on contact. Solid collisions and trigger overlaps arrive through separate
 * callbacks, and both check for a missing object before testing the tag.
 */
#include "game/world/VegetationFlattener.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace game {

void VegetationFlattener::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && collision.gameObject->CompareTag(kVegetationTag)) engine::Destroy(collision.gameObject);
}

void VegetationFlattener::OnTriggerEnter(engine::Collider* other) {
    if (other && other->gameObject() && other->gameObject()->CompareTag(kVegetationTag))
        engine::Destroy(other->gameObject());
}

}  // namespace game

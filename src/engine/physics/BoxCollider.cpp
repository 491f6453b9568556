/*
 * Holds a box's size and centre, and marks the shape for rebuilding whenever either one is set.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Reflect.h"

namespace engine {

void BoxCollider::SetSize(glm::vec3 s) {
    // Signs are dropped: (-2, 1, 3) is stored as (2, 1, 3).
    boxSize = glm::abs(s);
    MarkShapeDirty();
}

void BoxCollider::SetCenter(glm::vec3 c) {
    boxCenter = c;
    MarkShapeDirty();
}

void BoxCollider::Reflect(Reflector& r) {
    r.Field("size", boxSize);
    r.Field("center", boxCenter);
    r.Field("isTrigger", isTrigger());
}

}  // namespace engine

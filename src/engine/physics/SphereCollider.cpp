/*
 * Stores the sphere's radius and centre and marks the shape dirty after each change.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"

namespace engine {

void SphereCollider::SetRadius(float r) {
    // NaN and infinity become 0, as do negative radii.
    sphereRadius = std::isfinite(r) ? std::max(r, 0.0f) : 0.0f;
    MarkShapeDirty();
}

void SphereCollider::SetCenter(glm::vec3 c) {
    sphereCenter = c;
    MarkShapeDirty();
}

void SphereCollider::Reflect(Reflector& r) {
    r.Field("radius", sphereRadius);
    r.Field("center", sphereCenter);
    r.Field("isTrigger", isTrigger());
}

}  // namespace engine

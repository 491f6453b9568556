// A sphere around a point of its object (the ball, shards): radius in the object's frame,
// scaled by the largest axis of the object's scale.
#pragma once
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public ColliderT<SphereCollider> {
    BEATROLL_COMPONENT(SphereCollider)
    float radius() const { return sphereRadius; }
    void SetRadius(float r);
    glm::vec3 center() const { return sphereCenter; }
    void SetCenter(glm::vec3 c);

    Kind kind() const override { return Kind::Sphere; }
    void Reflect(Reflector& r) override;

private:
    float sphereRadius = 0.5f;
    glm::vec3 sphereCenter{0.0f};
};

}  // namespace engine

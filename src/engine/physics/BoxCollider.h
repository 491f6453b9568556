// A box in its object's frame (road segments, obstacles, plants): full size along each
// axis and centre, both scaled with the object.
#pragma once
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public ColliderT<BoxCollider> {
    BEATROLL_COMPONENT(BoxCollider)
    glm::vec3 size() const { return boxSize; }
    void SetSize(glm::vec3 s);
    glm::vec3 center() const { return boxCenter; }
    void SetCenter(glm::vec3 c);

    Kind kind() const override { return Kind::Box; }
    void Reflect(Reflector& r) override;

private:
    glm::vec3 boxSize{1.0f};
    glm::vec3 boxCenter{0.0f};
};

}  // namespace engine

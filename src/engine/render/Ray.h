// A half line from an origin along a unit direction, as cameras cast them from the screen.
#pragma once
#include <glm/glm.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine

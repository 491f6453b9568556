// An axis-aligned box given by its centre and half size, as meshes and culling use it.
// Transforming a box gives the box around the transformed one.
#pragma once
#include <glm/glm.hpp>

namespace engine {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    static Bounds FromMinMax(glm::vec3 lo, glm::vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    bool Contains(glm::vec3 p) const {
        glm::vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // The world box around this box under an affine matrix.
    Bounds Transformed(const glm::mat4& m) const {
        glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
        glm::mat3 a = glm::mat3(m);
        glm::vec3 e{0.0f};
        for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
        return {c, e};
    }
};

}  // namespace engine

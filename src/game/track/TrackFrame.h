// The frame the road is built in for a direction: look rotation with world up, rolled so
// that its right axis is the horizontal (v.z, 0, -v.x); up lies in the vertical plane of v.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Maths.h"

namespace game {

struct TrackFrame {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float angle = 0.0f;  // the roll applied, degrees (0 up to rounding)

    static TrackFrame Of(glm::vec3 v) {
        TrackFrame f;
        const glm::quat look = engine::Maths::LookRotation(v);
        const glm::vec3 fwd = look * glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::vec3 lookRight = look * glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec3 flatRight(v.z, 0.0f, -v.x);
        f.angle = glm::dot(flatRight, flatRight) > 1e-12f ? engine::Maths::SignedAngle(lookRight, flatRight, fwd) : 0.0f;
        f.rotation = look * engine::Maths::AngleAxis(f.angle, glm::vec3(0.0f, 0.0f, 1.0f));
        f.right = f.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
        f.up = f.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
        return f;
    }
};

}  // namespace game

// Quadratic and cubic Bezier evaluation by de Casteljau with clamped lerps: a parameter
// below 0 gives the first point, above 1 the last, so the curve is never extrapolated.
#pragma once
#include <glm/glm.hpp>

namespace game {

struct Bezier {
    static glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return a + (b - a) * t;
    }
    static glm::vec3 EvaluateQuadratic(glm::vec3 a, glm::vec3 b, glm::vec3 c, float t) {
        return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
    }
    static glm::vec3 EvaluateCubic(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, float t) {
        return Lerp(EvaluateQuadratic(a, b, c, t), EvaluateQuadratic(b, c, d, t), t);
    }
};

}  // namespace game

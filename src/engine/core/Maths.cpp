#include "engine/core/Maths.h"

#include <cmath>

namespace engine {

namespace {

// Wraps degrees into [0, 360) and turns −0 into 0.
float WrapDegrees(float degrees) {
    float wrapped = Maths::Repeat(degrees, 360.0f);
    return wrapped == 0.0f ? 0.0f : wrapped;
}

}  // namespace

// ---- Rotations ----------------------------------------------------------------------------

glm::quat Maths::AngleAxis(float degrees, glm::vec3 axis) {
    glm::vec3 unit = NormalizedOrZero(axis);
    if (unit == glm::vec3(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(glm::radians(degrees), unit);
}

glm::quat Maths::Euler(glm::vec3 degrees) {
    // Applied to a vector, z acts first, then x, then y.
    glm::quat qx = glm::angleAxis(glm::radians(degrees.x), glm::vec3(1.0f, 0.0f, 0.0f));
    glm::quat qy = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0.0f, 1.0f, 0.0f));
    glm::quat qz = glm::angleAxis(glm::radians(degrees.z), glm::vec3(0.0f, 0.0f, 1.0f));
    return qy * qx * qz;
}

glm::vec3 Maths::EulerAngles(glm::quat q) {
    // For R = Ry(y)·Rx(x)·Rz(z): m[1][2] = −sin x, m[0][2] = sin y·cos x, m[2][2] = cos y·cos x,
    // m[1][0] = cos x·sin z, m[1][1] = cos x·cos z (row, column).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&m](int row, int col) { return m[col][row]; };  // glm stores columns
    float sinX = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sinX) < 0.99999f) {
        x = std::asin(sinX);
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: only y ∓ z is defined, so z reads 0 and y takes the whole turn.
        x = sinX > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(sinX * at(0, 1), at(0, 0));
        z = 0.0f;
    }
    return glm::vec3(WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
                     WrapDegrees(glm::degrees(z)));
}

glm::quat Maths::LookRotation(glm::vec3 forward, glm::vec3 up) {
    glm::vec3 f = NormalizedOrZero(forward);
    if (f == glm::vec3(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // With up = +y this is (f.z, 0, −f.x), the horizontal right of the direction.
    glm::vec3 right = glm::cross(up, f);
    float rightLength = glm::length(right);
    if (!(rightLength > normalizeEpsilon)) return FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), f);
    right /= rightLength;
    glm::vec3 trueUp = glm::cross(f, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

glm::quat Maths::FromToRotation(glm::vec3 from, glm::vec3 to) {
    glm::vec3 a = NormalizedOrZero(from);
    glm::vec3 b = NormalizedOrZero(to);
    if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis square to from.
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), a);
        if (glm::length(axis) < 0.001f) axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), a);
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    glm::vec3 c = glm::cross(a, b);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat Maths::Nlerp(glm::quat a, glm::quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f) b = -b;
    glm::quat q = a * (1.0f - t) + b * t;
    float length = glm::length(q);
    if (!(length > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / length;
}

glm::quat Maths::Slerp(glm::quat a, glm::quat b, float t) {
    // glm::slerp goes the shorter way and falls back to a lerp for nearly equal rotations.
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

// ---- Vectors ------------------------------------------------------------------------------

float Maths::Angle(glm::vec3 from, glm::vec3 to) {
    // atan2 of |a × b| and a · b stays accurate for nearly parallel vectors; zero gives 0.
    return glm::degrees(std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)));
}

float Maths::SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis) {
    float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

glm::vec3 Maths::NormalizedOrZero(glm::vec3 v) {
    float length = glm::length(v);
    return length > normalizeEpsilon ? v / length : glm::vec3(0.0f);
}

glm::vec2 Maths::NormalizedOrZero(glm::vec2 v) {
    float length = glm::length(v);
    return length > normalizeEpsilon ? v / length : glm::vec2(0.0f);
}

glm::vec3 Maths::MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta) {
    glm::vec3 to = target - current;
    float distance = glm::length(to);
    if (distance == 0.0f || (maxDelta >= 0.0f && distance <= maxDelta)) return target;
    return current + to / distance * maxDelta;
}

glm::vec3 Maths::ProjectOnPlane(glm::vec3 v, glm::vec3 normal) {
    float squared = glm::dot(normal, normal);
    if (squared < 1e-12f) return v;
    return v - normal * (glm::dot(v, normal) / squared);
}

// ---- Scalars ------------------------------------------------------------------------------

float Maths::InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float Maths::SmoothStep(float a, float b, float t) {
    t = Clamp01(t);
    float u = t * t * (3.0f - 2.0f * t);
    return a + (b - a) * u;
}

float Maths::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Maths::Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = t - std::floor(t / length) * length;
    // Rounding can land a tiny negative t on length itself; that is the start of the next turn.
    if (r >= length || r < 0.0f) r = 0.0f;
    return r;
}

float Maths::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}

}  // namespace engine

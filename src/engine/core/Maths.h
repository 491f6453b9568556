// Rotation and interpolation helpers in the game's frame: y up, z forward, x right, angles in
// degrees, Euler angles composed z, then x, then y; a positive angle about y turns +z toward +x.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Maths {
    // Below this length a vector has no usable direction and normalises to zero.
    static constexpr float normalizeEpsilon = 0.00001f;

    // Rotations. A positive angle about y turns +z toward +x, about x turns +y toward +z,
    // about z turns +x toward +y (the right-hand rule on these axes).
    static glm::quat Euler(glm::vec3 degrees);
    static glm::quat Euler(float x, float y, float z) { return Euler(glm::vec3(x, y, z)); }
    // Z-x-y Euler degrees of a rotation, each in [0, 360); at x = ±90 the z angle reads 0.
    static glm::vec3 EulerAngles(glm::quat q);
    static glm::quat AngleAxis(float degrees, glm::vec3 axis);
    static glm::vec3 Rotate(glm::quat q, glm::vec3 v) { return q * v; }
    // Rotation whose +z is forward and whose +y leans toward up; forward along up falls back
    // to the shortest arc from +z, and a zero forward gives the identity.
    static glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));
    // Shortest arc taking the direction of from to the direction of to.
    static glm::quat FromToRotation(glm::vec3 from, glm::vec3 to);
    // Normalised lerp along the shorter way, t clamped to [0, 1].
    static glm::quat Nlerp(glm::quat a, glm::quat b, float t);
    // Spherical lerp along the shorter way, t clamped to [0, 1].
    static glm::quat Slerp(glm::quat a, glm::quat b, float t);

    // Vectors.
    static float Angle(glm::vec3 from, glm::vec3 to);
    // Unsigned angle between from and to, negative when from × to points against axis; in (−180, 180].
    static float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis);
    static glm::vec3 NormalizedOrZero(glm::vec3 v);
    static glm::vec2 NormalizedOrZero(glm::vec2 v);
    static glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta);
    static glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 normal);
    static float Distance(glm::vec3 a, glm::vec3 b) { return glm::distance(a, b); }

    // Scalars.
    static float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Where v lies between a and b as a fraction in [0, 1]; 0 when a == b.
    static float InverseLerp(float a, float b, float v);
    // a + (b − a)·u with u = 3t² − 2t³ and t clamped to [0, 1].
    static float SmoothStep(float a, float b, float t);
    static float MoveTowards(float current, float target, float maxDelta);
    // t wrapped into [0, length].
    static float Repeat(float t, float length);
    // Shortest signed difference from current to target in degrees, in (−180, 180].
    static float DeltaAngle(float current, float target);
};

}  // namespace engine

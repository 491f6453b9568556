/*
 * Checks the rotation, angle, vector and scalar helpers of engine::Maths against hand-worked
 * tables and against identities that must hold for random input. Rotations are judged by where
 * they carry the axis vectors, or by ExpectSameRotation where two quaternions stand side by side.
 * Angles read back from a rotation go through AngleGap, so 359.99 and 0 count as neighbours. The
 * random cases draw from an Rng with a fixed seed, so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Maths.h"
#include "engine/core/Random.h"

using engine::Maths;

namespace {

// The tables below are written in these names: x is right, y is up and z is forward. Changing a
// sign here would turn the meaning of the expected values in nearly every rotation test.
const glm::vec3 right(1, 0, 0), up(0, 1, 0), forward(0, 0, 1);
const glm::vec3 left(-1, 0, 0), down(0, -1, 0), back(0, 0, -1);

// Compares component by component with an absolute tolerance. The default suits vectors of about
// unit length; callers widen it where several trigonometric steps add up their rounding.
void ExpectNear(glm::vec3 expected, glm::vec3 actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Two quaternions are the same rotation when they agree up to sign.
void ExpectSameRotation(glm::quat a, glm::quat b, float tolerance = 1e-4f) {
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // so its size is 1 for equal ones, whichever sign they carry. The cosine is flat there: a
    // tolerance of 1e-4 still admits rotations about 1.6 degrees apart. Both arguments must have
    // unit length, or the product says nothing about the angle.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, tolerance)
        << "a=(" << a.w << "," << a.x << "," << a.y << "," << a.z << ") b=(" << b.w << "," << b.x
        << "," << b.y << "," << b.z << ")";
}

// Circular difference of two angles in degrees.
float AngleGap(float a, float b) { return std::fabs(Maths::DeltaAngle(a, b)); }

}  // namespace

// ---- Euler angles -----------------------------------------------------------------------

struct EulerCase {
    glm::vec3 degrees;
    glm::vec3 input;
    glm::vec3 expected;
};

TEST(Maths, EulerTurnsAxesTheGamesWay) {
    const EulerCase cases[] = {
        {{0, 90, 0}, forward, right},   // positive y turns z toward x
        {{0, -90, 0}, forward, left},
        {{0, 180, 0}, forward, back},
        {{90, 0, 0}, forward, down},    // positive x turns y toward z, so z toward −y
        {{90, 0, 0}, up, forward},
        {{0, 0, 90}, right, up},        // positive z turns x toward y
        {{0, 0, 90}, up, left},
        // Order z, then x, then y: each of these differs under any other order.
        {{90, 90, 0}, right, back},      // x leaves right alone, then y turns it to back
        {{0, 90, 90}, right, up},        // z lifts right to up, y leaves up alone
        {{90, 0, 90}, right, forward},   // z lifts right to up, x turns up to forward
        {{90, 90, 90}, right, right},    // right → up → forward → right
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.degrees.x << "," << c.degrees.y << ","
                                        << c.degrees.z << ")");
        ExpectNear(c.expected, Maths::Rotate(Maths::Euler(c.degrees), c.input));
    }
}

// The x values stay within 90 degrees of level, because past that a second triple describes the
// same rotation: (120, 0, 0) equals (60, 180, 180). Within that range the set angles must come
// back, wrapped: −365 reads 355 and 735 reads 15.
TEST(Maths, EulerAnglesReadBackInZeroTo360) {
    const glm::vec3 cases[][2] = {
        // set, read back
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{45, 135, 270}, {45, 135, 270}},
        {{300, 10, 179}, {300, 10, 179}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, 720 + 15, -365}, {0, 15, 355}},
        {{89, 0, 0}, {89, 0, 0}},
        {{-89, 200, 100}, {271, 200, 100}},
    };
    for (const auto& c : cases) {
        glm::vec3 read = Maths::EulerAngles(Maths::Euler(c[0]));
        SCOPED_TRACE(testing::Message() << "set " << c[0].x << "," << c[0].y << "," << c[0].z
                                        << " read " << read.x << "," << read.y << "," << read.z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(read[i], 0.0f);
            // The upper bound is strict. Adding 360 to a tiny negative angle rounds to exactly 360
            // in float, which has to read as 0 instead.
            EXPECT_LT(read[i], 360.0f);
            // A set 0 may come back as 359.999, which a plain difference would call 360 degrees
            // wrong.
            EXPECT_LT(AngleGap(c[1][i], read[i]), 0.01f);
        }
    }
}

// Only the rotation is compared, not the angles, since a random rotation has no set triple to
// match. Building it again from the angles read must give the same turn.
TEST(Maths, EulerAnglesRoundTripAnyRotation) {
    engine::Rng rng(5);
    for (int i = 0; i < 2000; ++i) {
        glm::quat q = rng.RotationUniform();
        glm::vec3 e = Maths::EulerAngles(q);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(e[k], 0.0f);
            ASSERT_LT(e[k], 360.0f);
        }
        ExpectSameRotation(q, Maths::Euler(e), 1e-4f);
    }
}

// With x at 90 the z turn acts as a y turn the other way, so (90, 30, 40) leaves y at 30 − 40,
// which reads 350. With x at −90 the two add up, so (−90, 200, 75) reads y as 275.
TEST(Maths, EulerAnglesAtGimbalLockKeepTheRotation) {
    // At x = ±90 only y ∓ z is defined: z reads 0 and y carries the rest.
    const glm::vec3 cases[] = {{90, 30, 0}, {-90, 30, 0}, {90, 30, 40}, {-90, 200, 75},
                               {90, 0, 0},  {270, 0, 10}};
    for (const glm::vec3& set : cases) {
        SCOPED_TRACE(testing::Message() << "set " << set.x << "," << set.y << "," << set.z);
        glm::quat q = Maths::Euler(set);
        glm::vec3 read = Maths::EulerAngles(q);
        EXPECT_FALSE(std::isnan(read.x) || std::isnan(read.y) || std::isnan(read.z));
        // The sine is flat at 90 degrees: the float just below 1 already belongs to an angle about
        // 0.02 degrees short of it. Hence the wider tolerance for x.
        EXPECT_LT(AngleGap(set.x, read.x), 0.05f);
        EXPECT_EQ(read.z, 0.0f);
        EXPECT_GE(read.y, 0.0f);
        EXPECT_LT(read.y, 360.0f);
        ExpectSameRotation(q, Maths::Euler(read));
    }
    // With z set to 0 nothing is folded into y, so here y itself must come back and not just an
    // equal rotation.
    glm::vec3 plain = Maths::EulerAngles(Maths::Euler(90, 30, 0));
    EXPECT_LT(AngleGap(plain.y, 30.0f), 0.05f);
}

TEST(Maths, AngleAxisMatchesEulerAndAcceptsUnnormalisedAxes) {
    ExpectNear(right, Maths::Rotate(Maths::AngleAxis(90, up), forward));
    // The axis length has to be divided out. Left in, a factor of 5 would give a quaternion that
    // is not of unit length and scales what it turns.
    ExpectNear(right, Maths::Rotate(Maths::AngleAxis(90, up * 5.0f), forward));
    ExpectSameRotation(Maths::Euler(37, 0, 0), Maths::AngleAxis(37, right));
    ExpectSameRotation(Maths::Euler(0, -12, 0), Maths::AngleAxis(-12, up));
    ExpectSameRotation(Maths::Euler(0, 0, 200), Maths::AngleAxis(200, forward));
    // No axis: no rotation rather than NaN.
    ExpectSameRotation(glm::quat(1, 0, 0, 0), Maths::AngleAxis(45, glm::vec3(0)));
}

// ---- Look, from-to and angles -----------------------------------------------------------

TEST(Maths, LookRotationPointsForwardWithHorizontalRight) {
    // The last direction is almost vertical but not quite, so its horizontal right is still
    // defined although the part it is taken from is only 0.001 long.
    const glm::vec3 directions[] = {forward, right, back, left, {1, 0.5f, 2}, {-3, -2, 0.25f},
                                    {0.001f, 1, 0}};
    for (const glm::vec3& v : directions) {
        SCOPED_TRACE(testing::Message() << "v=" << v.x << "," << v.y << "," << v.z);
        glm::quat q = Maths::LookRotation(v);
        ExpectNear(glm::normalize(v), q * forward);
        // This is the cross product of up and v, which is horizontal by construction: forward (0,
        // 0, 1) gives (1, 0, 0), the right axis.
        ExpectNear(glm::normalize(glm::vec3(v.z, 0, -v.x)), q * right);
        // Up may lean but must not point below the horizon. For the almost vertical direction its
        // height is only about 0.001, so the check asks for no more than a positive value.
        EXPECT_GT((q * up).y, 0.0f);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    }
    ExpectSameRotation(glm::quat(1, 0, 0, 0), Maths::LookRotation(forward));
    ExpectSameRotation(Maths::Euler(0, 90, 0), Maths::LookRotation(right));
    // Another up rolls the rotation about its forward.
    ExpectNear(right, Maths::LookRotation(forward, right) * up);
}

// Looking straight along up leaves the right axis undefined, as the cross product is zero. The
// roll is therefore left open, and only finite values and the forward direction are checked.
TEST(Maths, LookRotationAlongUpOrZeroStaysFinite) {
    ExpectSameRotation(glm::quat(1, 0, 0, 0), Maths::LookRotation(glm::vec3(0)));
    for (const glm::vec3& v : {up, down, up * 3.0f}) {
        glm::quat q = Maths::LookRotation(v);
        EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
        ExpectNear(glm::normalize(v), q * forward);
    }
    ExpectNear(right, Maths::LookRotation(right, right) * forward);
}

TEST(Maths, FromToRotationIsTheShortestArc) {
    // The opposite pairs have a zero cross product and so no single turning axis. Any half turn
    // about a perpendicular will do, which is why the checks ask where the vector lands and how
    // far it turns, not for a given quaternion.
    const glm::vec3 cases[][2] = {
        {forward, right}, {forward, forward * 2.0f}, {right, left}, {up, down}, {forward, back},
        {{1, 2, 3}, {-2, 0.5f, 1}}, {{1, 2, 3}, {-1, -2, -3}}, {{0.3f, -0.1f, 0.9f}, {0.31f, -0.1f, 0.9f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c[0].x << "," << c[0].y << "," << c[0].z
                                        << " to " << c[1].x << "," << c[1].y << "," << c[1].z);
        glm::quat q = Maths::FromToRotation(c[0], c[1]);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        ExpectNear(glm::normalize(c[1]), q * glm::normalize(c[0]), 1e-4f);
        // Turning angle of the quaternion equals the angle between the vectors.
        float turn = glm::degrees(2.0f * std::acos(glm::clamp(std::fabs(q.w), 0.0f, 1.0f)));
        // Many rotations carry one vector onto the other, but only the shortest turns by just the
        // angle between them. Forward to right gives |w| = cos 45° ≈ 0.7071, so the turn is 2 · 45
        // = 90 degrees.
        EXPECT_NEAR(Maths::Angle(c[0], c[1]), turn, 0.05f);
    }
    ExpectSameRotation(glm::quat(1, 0, 0, 0), Maths::FromToRotation(glm::vec3(0), forward));
}

TEST(Maths, AngleIsUnsignedDegreesAndPreciseNearZero) {
    EXPECT_NEAR(90.0f, Maths::Angle(forward, right), 1e-4f);
    EXPECT_NEAR(180.0f, Maths::Angle(forward, back), 1e-4f);
    EXPECT_NEAR(0.0f, Maths::Angle(forward, forward * 7.0f), 1e-4f);
    EXPECT_NEAR(45.0f, Maths::Angle(right, glm::vec3(2, 2, 0)), 1e-4f);
    EXPECT_EQ(0.0f, Maths::Angle(glm::vec3(0), forward));
    // An acos of the dot product would read 0 here.
    EXPECT_NEAR(glm::degrees(1e-3f), Maths::Angle(right, glm::vec3(1, 1e-3f, 0)), 1e-5f);
}

TEST(Maths, SignedAngleFollowsTheGamesHandedness) {
    struct Case {
        glm::vec3 from, to, axis;
        float expected;
    };
    // The sign is that of the cross product of from and to along the axis: forward × right is up,
    // so the first case is +90, and about down the same pair is −90.
    const Case cases[] = {
        {forward, right, up, 90},  {right, forward, up, -90}, {forward, left, up, -90},
        {forward, {1, 0, 1}, up, 45}, {forward, up, right, -90}, {right, up, forward, 90},
        {forward, right, down, -90},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, Maths::SignedAngle(c.from, c.to, c.axis), 1e-4f);
    }
    EXPECT_NEAR(180.0f, Maths::SignedAngle(forward, back, up), 1e-4f);  // (−180, 180]

    // Turning from by the signed angle about the axis lands on to.
    engine::Rng rng(11);
    for (int i = 0; i < 200; ++i) {
        // The fixed z of 1 keeps the axis from having zero length before it is normalised.
        glm::vec3 axis = glm::normalize(glm::vec3(rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), 1.0f));
        glm::vec3 from = Maths::ProjectOnPlane({rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f)}, axis);
        glm::vec3 to = Maths::ProjectOnPlane({rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f)}, axis);
        // Both vectors are projected so that a turn about the axis can carry one onto the other. A
        // projection this short has lost most of its digits, so its direction is not worth
        // comparing.
        if (glm::length(from) < 0.1f || glm::length(to) < 0.1f) continue;
        float angle = Maths::SignedAngle(from, to, axis);
        ExpectNear(glm::normalize(to), Maths::AngleAxis(angle, axis) * glm::normalize(from), 1e-3f);
    }
}

// ---- Vectors and scalars ----------------------------------------------------------------

TEST(Maths, NormalizedOrZeroCutsOffAtOneHundredThousandth) {
    struct Case {
        float length;
        bool zero;
    };
    // The cut-off itself belongs to the zero side: 0.00001 gives zero, while 0.000011 already
    // gives a unit vector.
    const Case cases[] = {{0.0f, true}, {0.000009f, true}, {0.00001f, true},
                          {0.000011f, false}, {1.0f, false}, {1e6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        glm::vec3 v3 = Maths::NormalizedOrZero(glm::vec3(c.length, 0, 0));
        glm::vec2 v2 = Maths::NormalizedOrZero(glm::vec2(0, -c.length));
        if (c.zero) {
            EXPECT_EQ(glm::vec3(0), v3);
            EXPECT_EQ(glm::vec2(0), v2);
        } else {
            ExpectNear(right, v3);
            EXPECT_NEAR(-1.0f, v2.y, 1e-6f);
        }
    }
    ExpectNear(glm::normalize(glm::vec3(1, 2, 3)), Maths::NormalizedOrZero(glm::vec3(1, 2, 3)));
}

TEST(Maths, SmoothStepEasesBetweenClampedEnds) {
    struct Case {
        float a, b, t, expected;
    };
    // The curve is t²(3 − 2t) with t clamped to 0 to 1. At t = 0.25 that is 0.0625 · 2.5 =
    // 0.15625, and from 10 down to 0 it gives 10 − 1.5625 = 8.4375.
    const Case cases[] = {
        {0, 1, 0, 0},       {0, 1, 1, 1},          {0, 1, 0.5f, 0.5f},   {0, 1, 0.25f, 0.15625f},
        {0, 1, 0.75f, 0.84375f}, {2, 4, -1, 2},    {2, 4, 2, 4},         {10, 0, 0.25f, 8.4375f},
        {-3, 5, 0.1f, -3 + 8 * 0.028f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, Maths::SmoothStep(c.a, c.b, c.t), 1e-5f)
            << c.a << " " << c.b << " " << c.t;
    }
}

TEST(Maths, ScalarHelpers) {
    EXPECT_FLOAT_EQ(2.5f, Maths::Lerp(2, 3, 0.5f));
    EXPECT_FLOAT_EQ(3.0f, Maths::Lerp(2, 3, 4.0f));
    EXPECT_FLOAT_EQ(6.0f, Maths::LerpUnclamped(2, 3, 4.0f));
    EXPECT_FLOAT_EQ(0.25f, Maths::InverseLerp(2, 6, 3));
    EXPECT_FLOAT_EQ(1.0f, Maths::InverseLerp(2, 6, 9));
    // Reversed ends work too: (3 − 6) / (2 − 6) = 0.75.
    EXPECT_FLOAT_EQ(0.75f, Maths::InverseLerp(6, 2, 3));
    // Equal ends would divide zero by zero; the answer is 0.
    EXPECT_EQ(0.0f, Maths::InverseLerp(2, 2, 2));
    EXPECT_EQ(0.0f, Maths::Clamp01(-1));
    EXPECT_EQ(1.0f, Maths::Clamp01(2));
    EXPECT_FLOAT_EQ(1.5f, Maths::MoveTowards(1, 5, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, Maths::MoveTowards(1, -5, 0.5f));
    // The step is cut short at the target: 4.9 + 0.5 would overshoot, and the result must be
    // exactly 5.
    EXPECT_EQ(5.0f, Maths::MoveTowards(4.9f, 5, 0.5f));
    ExpectNear({0, 0, 2}, Maths::MoveTowards(glm::vec3(0), {0, 0, 10}, 2));
    ExpectNear({0, 0, 10}, Maths::MoveTowards(glm::vec3(0, 0, 9), {0, 0, 10}, 2));
    // The normal need not have unit length. The dot product 4 over the squared length 4 removes
    // (0, 2, 0) once; a zero normal, next, leaves the vector as it is.
    ExpectNear({1, 0, 3}, Maths::ProjectOnPlane({1, 2, 3}, {0, 2, 0}));
    ExpectNear({1, 2, 3}, Maths::ProjectOnPlane({1, 2, 3}, glm::vec3(0)));
    EXPECT_FLOAT_EQ(5.0f, Maths::Distance({1, 1, 1}, {4, 5, 1}));
}

TEST(Maths, RepeatAndDeltaAngleWrap) {
    struct Case {
        float t, length, expected;
    };
    const Case repeats[] = {{-1, 360, 359}, {725, 360, 5}, {360, 360, 0}, {2.5f, 1, 0.5f}, {-0.5f, 2, 1.5f}};
    for (const Case& c : repeats) EXPECT_NEAR(c.expected, Maths::Repeat(c.t, c.length), 1e-4f);
    // −1e-7 + 360 rounds to 360 in float, so wrapping by addition alone would break the upper
    // bound.
    float tiny = Maths::Repeat(-1e-7f, 360);
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);

    EXPECT_FLOAT_EQ(-20.0f, Maths::DeltaAngle(10, 350));
    EXPECT_FLOAT_EQ(20.0f, Maths::DeltaAngle(350, 10));
    EXPECT_FLOAT_EQ(180.0f, Maths::DeltaAngle(0, 180));
    // A half turn reads as +180 from either side, so the range is open at −180.
    EXPECT_FLOAT_EQ(180.0f, Maths::DeltaAngle(0, -180));
    EXPECT_FLOAT_EQ(180.0f, Maths::DeltaAngle(0, 540));
}

TEST(Maths, NlerpAndSlerpTakeTheShorterWay) {
    glm::quat start(1, 0, 0, 0);
    glm::quat quarter = Maths::Euler(0, 90, 0);
    // Forward turned by 45 degrees about y, which is (sin 45°, 0, cos 45°).
    glm::vec3 halfway(std::sqrt(0.5f), 0, std::sqrt(0.5f));
    // Blending towards the negated quaternion without flipping its sign would go the long way
    // round. At the midpoint Nlerp and Slerp agree by symmetry, so one expected vector serves
    // both.
    for (glm::quat end : {quarter, -quarter}) {  // same rotation, opposite hemisphere
        glm::quat n = Maths::Nlerp(start, end, 0.5f);
        EXPECT_NEAR(1.0f, glm::length(n), 1e-5f);
        ExpectNear(halfway, n * forward);
        ExpectNear(halfway, Maths::Slerp(start, end, 0.5f) * forward);
    }
    // Slerp turns at an even rate; t is clamped.
    ExpectSameRotation(Maths::Euler(0, 30, 0), Maths::Slerp(start, quarter, 1.0f / 3.0f));
    ExpectSameRotation(quarter, Maths::Nlerp(start, quarter, 2.0f));
    ExpectSameRotation(start, Maths::Slerp(start, quarter, -1.0f));
}

/*
 * Checks keyframe curves: how keys are stored, and how a value is worked out between two of them
 * with a cubic Hermite span. A Keyframe holds time, value, in-tangent and out-tangent, in that
 * order. Outside the keys the nearest end value is held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Curve.h"
#include "engine/core/Maths.h"

using engine::AnimationCurve;
using engine::Keyframe;

TEST(Curve, EmptyAndSingleKeyCurves) {
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(-1));
    EXPECT_EQ(0.0f, empty.Evaluate(3));
    AnimationCurve single({Keyframe{2, 7, 5, -5}});
    for (float t : {-10.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(7.0f, single.Evaluate(t));
}

TEST(Curve, HermiteMatchesHandWorkedValues) {
    // Span of length 2 from (0, 0) leaving with slope 2 to (2, 1) arriving with slope −1.
    AnimationCurve curve({Keyframe{0, 0, 0, 2}, Keyframe{2, 1, -1, 0}});
    // s is the time within the span divided by its length. Tangents are slopes per unit of time,
    // so they are multiplied by the span's length, here 2, before the Hermite weights apply.
    struct Case {
        float t, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.5f, 0.8125f},  // s = 1/4: h10·2·2 + h01·1 + h11·2·(−1) = 0.5625 + 0.15625 + 0.09375
        {1.0f, 1.25f},    // s = 1/2: 0.5 + 0.5 + 0.25
        {2.0f, 1.0f},
        {-3.0f, 0.0f},  // held before the first key
        {9.0f, 1.0f},   // and after the last
    };
    for (const Case& c : cases) EXPECT_NEAR(c.expected, curve.Evaluate(c.t), 1e-6f) << "t=" << c.t;
}

TEST(Curve, SpanUsesLeftOutTangentAndRightInTangent) {
    AnimationCurve curve({Keyframe{0, 0, 0, 0}, Keyframe{1, 1, 5, -5}, Keyframe{2, 0, 0, 0}});
    // Before the middle key its in-tangent 5 applies: 0.5 − 0.125·5; after it, its out-tangent −5.
    EXPECT_NEAR(-0.125f, curve.Evaluate(0.5f), 1e-6f);
    // The value falls from 1 to 0 here, so the middle is again 0.5, and the out-tangent adds 0.125
    // · (−5).
    EXPECT_NEAR(-0.125f, curve.Evaluate(1.5f), 1e-6f);
    EXPECT_NEAR(1.0f, curve.Evaluate(1.0f), 1e-6f);
}

TEST(Curve, LinearAndEaseInOutHelpers) {
    // From (1, 2) to (3, 10) the slope is 8 / 2 = 4, so time 2 gives 6.
    AnimationCurve line = AnimationCurve::Linear(1, 2, 3, 10);
    for (float t : {1.0f, 1.5f, 2.0f, 2.9f, 3.0f}) EXPECT_NEAR(2 + (t - 1) * 4, line.Evaluate(t), 1e-5f);
    // Equal times leave no span to take a slope from, so a single key remains.
    EXPECT_EQ(1, AnimationCurve::Linear(1, 1, 1, 5).Length());

    // With flat tangents at both ends the Hermite span becomes 3s² − 2s³, which is SmoothStep.
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        EXPECT_NEAR(engine::Maths::SmoothStep(0, 1, t), ease.Evaluate(t), 1e-6f) << "t=" << t;
    }
    AnimationCurve scaled = AnimationCurve::EaseInOut(2, 10, 6, 2);
    // Time 3 is a quarter of the way from 2 to 6: 10 − 8 · 0.15625 = 8.75.
    EXPECT_NEAR(engine::Maths::SmoothStep(10, 2, 0.25f), scaled.Evaluate(3), 1e-5f);
}

TEST(Curve, KeysStaySortedAndTimesUnique) {
    AnimationCurve curve({Keyframe{3, 30}, Keyframe{1, 10}});
    EXPECT_EQ(1.0f, curve.Keys()[0].time);
    // AddKey returns the index the key lands on: 2 goes between 1 and 3, at index 1. A time
    // already taken returns -1 and leaves the old value, so 2 still gives 20 below.
    EXPECT_EQ(1, curve.AddKey(2, 20));
    EXPECT_EQ(0, curve.AddKey(0, 0));
    EXPECT_EQ(4, curve.AddKey(5, 50));
    EXPECT_EQ(-1, curve.AddKey(2, 99));
    ASSERT_EQ(5, curve.Length());
    for (int i = 1; i < curve.Length(); ++i) EXPECT_LT(curve.Keys()[i - 1].time, curve.Keys()[i].time);
    EXPECT_EQ(20.0f, curve.Evaluate(2));
}

TEST(Curve, InfiniteTangentHoldsTheLeftValue) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Infinite slopes would turn the Hermite sum into infinity or NaN, so the span is a step
    // instead: 1 up to the right key, and 4 from its exact time on.
    AnimationCurve stepped({Keyframe{0, 1, 0, inf}, Keyframe{1, 4, inf, 0}});
    EXPECT_EQ(1.0f, stepped.Evaluate(0.5f));
    EXPECT_EQ(1.0f, stepped.Evaluate(0.999f));
    EXPECT_EQ(4.0f, stepped.Evaluate(1.0f));
}

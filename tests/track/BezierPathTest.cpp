// The Bezier path: evaluation, automatic control points, segment edits and sampling.
#include <gtest/gtest.h>

#include "game/core/ZandorMath.h"
#include "game/track/Bezier.h"
#include "game/track/BezierPath.h"

using game::Bezier;
using game::BezierPath;
using game::SegmentType;

namespace {

constexpr glm::vec3 A{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 B{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 M{0.5f, 0.0f, 0.0f};

void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The two zero vectors are placeholders; switching auto on replaces both with the midpoint M.
BezierPath StraightAB() {
    BezierPath p({A, glm::vec3(0.0f), glm::vec3(0.0f), B});
    p.AutoSetControlPoints(true);
    return p;
}

}  // namespace

TEST(Bezier, CubicIsClampedAtBothEnds) {
    const glm::vec3 p0(1, 2, 3), p1(4, 0, 1), p2(-2, 5, 0), p3(7, 7, 7);
    // Parameters outside 0 to 1 must not extrapolate: 1.2 gives the end point exactly as 1 would.
    ExpectNear(Bezier::EvaluateCubic(p0, p1, p2, p3, 1.2f), p3);
    ExpectNear(Bezier::EvaluateCubic(p0, p1, p2, p3, -0.5f), p0);
    // At t = 0.5 the de Casteljau point is (p0 + 3 p1 + 3 p2 + p3) / 8.
    ExpectNear(Bezier::EvaluateCubic(p0, p1, p2, p3, 0.5f), (p0 + 3.0f * p1 + 3.0f * p2 + p3) / 8.0f);
}

TEST(BezierPath, AutoControlPointsOnTwoAnchorsMeetAtTheMidpoint) {
    BezierPath p = StraightAB();
    ASSERT_EQ(p.NumPoints(), 4);
    ExpectNear(p.points[1], M);
    ExpectNear(p.points[2], M);
    // The curve runs straight from 0 to 1, so its true length is 1 and 1.5 is an estimate. It
    // equals the chord (1) plus half the control polygon (0.5 + 0 + 0.5 = 1).
    EXPECT_FLOAT_EQ(p.CalculateCurveLength(0), 1.5f);
    EXPECT_EQ(p.NumSegments(), 1);
}

TEST(BezierPath, SamplingLeavesTheEndAnchorOutAndCarriesTheRest) {
    BezierPath p = StraightAB();
    const auto pts = p.CalculateSegmentPoints(0, 0.21f, A, SegmentType::normal);
    ASSERT_EQ(pts.size(), 5u);
    // After 0.84 the next step would land on 1.05, beyond the end anchor, so the segment stops
    // 0.16 short. That remainder has to be made up by the next segment.
    const float xs[] = {0.0f, 0.21f, 0.42f, 0.63f, 0.84f};
    for (size_t i = 0; i < pts.size(); ++i) ExpectNear(pts[i], {xs[i], 0.0f, 0.0f}, 1e-4f);
    // Only segment 0 includes its start point.
    BezierPath two = StraightAB();
    two.AddSegment({2.0f, 0.0f, 0.0f});
    // Passing the last point of segment 0 lets the spacing run on over the join: from 0.84 the
    // first new point lies at about x = 1.05, not at the anchor x = 1.
    const auto next = two.CalculateSegmentPoints(1, 0.21f, pts.back(), SegmentType::normal);
    ASSERT_FALSE(next.empty());
    EXPECT_NEAR(glm::distance(next.front(), pts.back()), 0.21f, 1e-3f);
}

TEST(BezierPath, AddSegmentWithoutAutoMirrorsTheLastControl) {
    const glm::vec3 c1(0.2f, 1.0f, 0.0f), c2(0.8f, 1.0f, 0.0f), C(3.0f, 0.0f, 2.0f);
    BezierPath p({A, c1, c2, B});
    p.AddSegment(C);
    ASSERT_EQ(p.NumPoints(), 7);
    // Reflecting the last control through B keeps the tangent continuous there: 2 × (1, 0, 0) −
    // (0.8, 1, 0) = (1.2, −1, 0). The second new control is halfway from that to C, at (2.1, −0.5,
    // 1).
    const glm::vec3 mirrored = 2.0f * B - c2;
    ExpectNear(p.points[4], mirrored);
    ExpectNear(p.points[5], (mirrored + C) * 0.5f);
    ExpectNear(p.points[6], C);
    ExpectNear(p.points[2], c2);
}

TEST(BezierPath, AddSegmentWithAutoRecomputesOnlyAroundTheJoin) {
    BezierPath p = StraightAB();
    const glm::vec3 C(2.0f, 0.0f, 1.0f);
    p.AddSegment(C);
    ExpectNear(p.points[1], M);  // A's control point keeps its value
    // Around B: along the normalised difference of the unit directions to A and to C.
    const glm::vec3 dir = glm::normalize(glm::normalize(A - B) - glm::normalize(C - B));
    // Each control sits half the distance to its neighbouring anchor away from B, on opposite
    // sides. With A at distance 1 and C at √2, they land near (0.54, 0, −0.19) and (1.65, 0,
    // 0.27).
    ExpectNear(p.points[2], B + dir * 1.0f * 0.5f);
    ExpectNear(p.points[4], B - dir * glm::length(C - B) * 0.5f);
    // Before C: midpoint of the chord from B.
    ExpectNear(p.points[5], (B + C) * 0.5f);
    // The two controls around B lie on one line through it.
    EXPECT_NEAR(glm::length(glm::cross(p.points[2] - B, p.points[4] - B)), 0.0f, 1e-5f);
}

TEST(BezierPath, SwitchingAutoOnTwiceRecomputesNothing) {
    BezierPath p = StraightAB();
    // The out-of-place value works as a marker: it survives if nothing is recomputed and turns
    // back into M once auto has really gone from off to on.
    p.points[1] = {9.0f, 9.0f, 9.0f};
    p.AutoSetControlPoints(true);
    ExpectNear(p.points[1], {9.0f, 9.0f, 9.0f});
    p.AutoSetControlPoints(false);
    p.AutoSetControlPoints(true);
    ExpectNear(p.points[1], M);
}

TEST(BezierPath, DeleteFirstSegmentKeepsTheLastFour) {
    BezierPath p = StraightAB();
    p.AddSegment({2.0f, 0.0f, 0.5f});
    // Two segments share an anchor and hold 7 points, with anchors at 0, 3 and 6. Deleting the
    // first drops three points, so the copy from index 3 is taken beforehand, while the old
    // indices still hold.
    const std::vector<glm::vec3> tail(p.points.begin() + 3, p.points.end());
    p.DeleteFirstSegment();
    ASSERT_EQ(p.NumPoints(), 4);
    for (int i = 0; i < 4; ++i) ExpectNear(p.points[static_cast<size_t>(i)], tail[static_cast<size_t>(i)]);
    ExpectNear(p.points[0], B);
}

TEST(BezierPath, ForwardAtTheStartOfSegmentZeroPointsIntoTheCurve) {
    BezierPath p({A, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, B});
    p.AddSegment({2.0f, 0.0f, 0.0f});
    const auto f = p.CalculateForwards(0, {A}, {0.0f});
    // Nothing precedes the very start of the path, so the expected direction comes from a tiny
    // step forward along the curve. Here it is nearly straight up, towards the first control.
    const glm::vec3 probe = Bezier::EvaluateCubic(p.points[0], p.points[1], p.points[2], p.points[3], 0.0001f);
    ExpectNear(f[0], glm::normalize(probe - A), 1e-3f);
}

TEST(BezierPath, ForwardsAreContinuousAcrossAJoin) {
    BezierPath p = StraightAB();
    p.AddSegment({2.0f, 0.0f, 1.0f});
    p.AddSegment({3.0f, 0.0f, 1.5f});
    const glm::vec3 join = p.points[3];
    // The same anchor is t = 1 on one segment and t = 0 on the next. A dot product above 0.999
    // allows the two directions to differ by less than about 2.6 degrees.
    const auto endOfFirst = p.CalculateForwards(0, {join}, {1.0f});
    const auto startOfSecond = p.CalculateForwards(1, {join}, {0.0f});
    EXPECT_GT(glm::dot(endOfFirst[0], startOfSecond[0]), 0.999f);
}

TEST(BezierPath, NegativeParametersFallOnThePreviousSegmentRescaled) {
    // Segment 1 measures twice segment 0 (estimated): t = −0.1 maps to 0.8 on segment 0.
    BezierPath p({A, glm::vec3(0.0f), glm::vec3(0.0f), B});
    p.AutoSetControlPoints(true);
    p.AddSegment({3.0f, 0.0f, 0.0f});
    const float a = p.CalculateCurveLength(0);
    const float b = p.CalculateCurveLength(1);
    const auto out = p.CalculatePointsOnCurve(1, {-0.1f, 0.5f, 1.5f}, SegmentType::normal);
    // The overshoot is measured in lengths of segment 1, so it is scaled by b / a before being
    // counted back from the end of segment 0.
    ExpectNear(out[0], p.EvaluateSegment(0, b * -0.1f / a + 1.0f));
    ExpectNear(out[1], p.EvaluateSegment(1, 0.5f));
    // Only negative parameters move to a neighbouring segment; 1.5 is clamped to the end anchor.
    ExpectNear(out[2], p.points[6]);
    // The worked ratio itself.
    BezierPath q({A, {0.25f, 0, 0}, {0.75f, 0, 0}, B, {1.5f, 0, 0}, {2.5f, 0, 0}, {3.0f, 0, 0}});
    // The control polygon steps of 0.5, 1 and 0.5 double those of 0.25, 0.5 and 0.25, so the
    // estimate doubles too and −0.1 × 2 + 1 gives 0.8.
    ASSERT_FLOAT_EQ(q.CalculateCurveLength(1), 2.0f * q.CalculateCurveLength(0));
    ExpectNear(q.CalculatePointsOnCurve(1, {-0.1f}, SegmentType::normal)[0], q.EvaluateSegment(0, 0.8f));
}

TEST(ZandorMath, LerpAndBackAndCircledIndex) {
    using Zandor::Math::CircledIndex;
    using Zandor::Math::LerpAndBack;
    // The value peaks at the second argument half-way and is back at the first when the parameter
    // reaches 1.
    EXPECT_NEAR(LerpAndBack(0.0f, 2.0f, 0.5f), 2.0f, 1e-6f);
    EXPECT_NEAR(LerpAndBack(1.0f, 3.0f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(LerpAndBack(1.0f, 3.0f, 1.0f), 1.0f, 1e-5f);
    // The integral of LerpAndBack(0, 2v, p) over [0, 1] is v (midpoint rule).
    double sum = 0.0;
    constexpr int steps = 1000;
    for (int i = 0; i < steps; ++i) sum += LerpAndBack(0.0f, 2.0f * 4.2f, (i + 0.5f) / steps);
    EXPECT_NEAR(sum / steps, 4.2, 1e-4);
    struct Case { int index, addition, count, want; };
    // The count is subtracted at most once and negatives are returned as they are: 3 + 6 with a
    // count of 4 gives 5, and 0 − 1 gives −1. A result is therefore a valid index only for small,
    // non-negative additions.
    for (const Case c : {Case{3, 2, 4, 1}, Case{3, 6, 4, 5}, Case{0, -1, 4, -1}, Case{1, 1, 4, 2}, Case{3, 1, 4, 0}})
        EXPECT_EQ(CircledIndex(c.index, c.addition, c.count), c.want) << c.index << "+" << c.addition;
}

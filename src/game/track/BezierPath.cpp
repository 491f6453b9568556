/*
 * Grows, trims and samples a chain of cubic segments in which neighbours share an anchor. Adding a
 * segment can recompute the controls around the join, while sampling reads the points without
 * changing them. Spaced points, points at given parameters and forward directions all rest on the
 * same rough length estimate, used to choose step counts or to carry a parameter over to a
 * neighbour. Segment indices count from the near end, so removing the first segment lowers all the
 * others by one.
 */
#include "game/track/BezierPath.h"

#include <cassert>
#include <cmath>

#include "engine/core/Maths.h"
#include "game/track/Bezier.h"

namespace game {

namespace {
glm::vec3 Normalised(glm::vec3 v) { return engine::Maths::NormalizedOrZero(v); }
}  // namespace

void BezierPath::AutoSetControlPoints(bool value) {
    if (value == autoSetControlPoints) return;
    autoSetControlPoints = value;
    if (value) AutoSetAllControlPoints();
}

void BezierPath::AddSegment(glm::vec3 anchorPos) {
    const size_t n = points.size();
    assert(n >= 2);
    // Reflecting the last control through the last anchor keeps the curve smooth at the join:
    // control x = 2 and anchor x = 3 give x = 4.
    const glm::vec3 mirrored = 2.0f * points[n - 1] - points[n - 2];
    points.push_back(mirrored);
    points.push_back((mirrored + anchorPos) * 0.5f);
    points.push_back(anchorPos);
    // Three points were added, so the new anchor is at n + 2: with 4 points before, that is index
    // 6.
    if (autoSetControlPoints) AutoSetAllAffectedControlPoints(static_cast<int>(n) + 2);
}

void BezierPath::DeleteFirstSegment() {
    assert(points.size() >= 4);
    // The remaining controls are left alone, so the rest of the road keeps its shape.
    points.erase(points.begin(), points.begin() + 3);
}

std::array<glm::vec3, 4> BezierPath::GetPointsInSegment(int i) const {
    // A segment needs its end anchor too: 7 points allow only segments 0 and 1.
    assert(i >= 0 && 3 * i + 3 < NumPoints());
    const size_t b = static_cast<size_t>(3 * i);
    return {points[b], points[b + 1], points[b + 2], points[b + 3]};
}

void BezierPath::AutoSetAnchorControlPoints(int anchorIndex) {
    const int n = NumPoints();
    assert(anchorIndex >= 0 && anchorIndex < n);
    const glm::vec3 a = points[static_cast<size_t>(anchorIndex)];
    glm::vec3 dir(0.0f);
    float dist0 = 0.0f;
    float dist1 = 0.0f;
    if (anchorIndex - 3 >= 0) {
        const glm::vec3 off = points[static_cast<size_t>(anchorIndex - 3)] - a;
        dir += Normalised(off);
        dist0 = glm::length(off);
    }
    if (anchorIndex + 3 <= n - 1) {
        const glm::vec3 off = points[static_cast<size_t>(anchorIndex + 3)] - a;
        // The direction ends up pointing backwards, from the next anchor towards the previous one.
        // The second distance is therefore negative, which turns the following control forwards.
        // Anchors at x = 0, 4 and 10 give direction -1 and distances 4 and -6, so the middle
        // anchor's controls land at x = 2 and x = 7.
        dir -= Normalised(off);
        dist1 = -glm::length(off);
    }
    // An end anchor has one neighbour, so its control lands halfway towards it. If both neighbours
    // lie in the same direction the sum is zero and the controls fall on the anchor.
    dir = Normalised(dir);
    if (anchorIndex - 1 >= 0) points[static_cast<size_t>(anchorIndex - 1)] = a + dir * dist0 * 0.5f;
    if (anchorIndex + 1 < n) points[static_cast<size_t>(anchorIndex + 1)] = a + dir * dist1 * 0.5f;
}

void BezierPath::AutoSetAllAffectedControlPoints(int updatedAnchorIndex) {
    // The previous anchor is redone as well, because it has just gained or changed a following
    // neighbour.
    for (int k : {updatedAnchorIndex - 3, updatedAnchorIndex})
        if (k >= 0 && k < NumPoints()) AutoSetAnchorControlPoints(k);
}

void BezierPath::AutoSetAllControlPoints() {
    for (int k = 0; k < NumPoints(); k += 3) AutoSetAnchorControlPoints(k);
}

float BezierPath::CalculateCurveLength(int index) const {
    const auto p = GetPointsInSegment(index);
    const float controlNet = glm::distance(p[0], p[1]) + glm::distance(p[1], p[2]) + glm::distance(p[2], p[3]);
    // A straight segment 10 long with its controls in order gives 10 + 5 = 15, so compare these
    // lengths only with each other.
    return glm::distance(p[0], p[3]) + 0.5f * controlNet;
}

glm::vec3 BezierPath::EvaluateSegment(int index, float t) const {
    const auto p = GetPointsInSegment(index);
    return Bezier::EvaluateCubic(p[0], p[1], p[2], p[3], t);
}

std::vector<glm::vec3> BezierPath::CalculateSegmentPoints(int index, float spacing, glm::vec3 previousPoint,
                                                          SegmentType /*segmentType*/, float resolution) const {
    assert(spacing > 0.0f);
    std::vector<glm::vec3> result;
    if (index == 0) result.push_back(previousPoint);
    const auto p = GetPointsInSegment(index);
    const float controlNet = glm::distance(p[0], p[1]) + glm::distance(p[1], p[2]) + glm::distance(p[2], p[3]);
    const float estimated = glm::distance(p[0], p[3]) + 0.5f * controlNet;
    // At least one division, so that a segment of zero length does not divide by zero below.
    const int divisions = std::max(1, static_cast<int>(std::ceil(estimated * resolution * 10.0f)));
    result.reserve(result.size() + static_cast<size_t>(estimated / spacing) + 2);
    float t = 0.0f;
    float d = 0.0f;
    while (t <= 1.0f) {
        // Stepping before evaluating lets the last pass go beyond 1, where the clamped curve gives
        // the end anchor.
        t += 1.0f / static_cast<float>(divisions);
        const glm::vec3 q = Bezier::EvaluateCubic(p[0], p[1], p[2], p[3], t);
        d += glm::distance(previousPoint, q);
        while (d >= spacing) {
            d -= spacing;
            // The overshoot is walked back from q: with spacing 1 and 1.3 travelled, the point
            // lies 0.3 before q. A long step can yield several points, hence the loop.
            const glm::vec3 e = q + Normalised(previousPoint - q) * d;
            result.push_back(e);
            previousPoint = e;
        }
        previousPoint = q;
    }
    // A remainder shorter than the spacing yields no point; passing the last point returned into
    // the next segment's call carries it over.
    return result;
}

std::vector<glm::vec3> BezierPath::CalculatePointsOnCurve(int index, const std::vector<float>& t,
                                                          SegmentType segmentType) const {
    std::vector<glm::vec3> out;
    CalculatePointsOnCurve(index, t, segmentType, out);
    return out;
}

void BezierPath::CalculatePointsOnCurve(int index, const std::vector<float>& t, SegmentType /*segmentType*/,
                                        std::vector<glm::vec3>& out) const {
    out.resize(t.size());
    const float b = CalculateCurveLength(index);
    // Segment 0 has no predecessor: its own start anchor stands in for points before it.
    const float a = index > 0 ? CalculateCurveLength(index - 1) : 0.0f;
    for (size_t k = 0; k < t.size(); ++k) {
        // With estimates of 30 here and 15 before, t = -0.25 becomes 0.5 on the previous segment.
        // Anything below -0.5 stays at that segment's first anchor.
        if (t[k] < 0.0f && index > 0 && a > 0.0f) out[k] = EvaluateSegment(index - 1, b * t[k] / a + 1.0f);
        else out[k] = EvaluateSegment(index, t[k]);
    }
}

std::vector<glm::vec3> BezierPath::CalculateForwards(int index, const std::vector<glm::vec3>& curvePoints,
                                                     const std::vector<float>& t) const {
    std::vector<glm::vec3> out;
    CalculateForwards(index, curvePoints, t, out);
    return out;
}

void BezierPath::CalculateForwards(int index, const std::vector<glm::vec3>& curvePoints, const std::vector<float>& t,
                                   std::vector<glm::vec3>& out) const {
    assert(curvePoints.size() == t.size());
    static constexpr float probe = 0.0001f;
    out.resize(t.size());
    const float b = CalculateCurveLength(index);
    const bool hasPrev = index > 0;
    const bool hasNext = index < NumSegments() - 1;
    const float a = hasPrev ? CalculateCurveLength(index - 1) : 0.0f;
    const float c = hasNext ? CalculateCurveLength(index + 1) : 0.0f;
    // Off either end, the probe continues on the neighbour with its parameter rescaled by
    // the length ratio; without a neighbour it stays on this segment (clamped to its anchor).
    auto at = [&](float s) {
        if (s < 0.0f && hasPrev && a > 0.0f) return EvaluateSegment(index - 1, 1.0f + (b / a) * s);
        // At t = 1 with lengths 30 here and 15 next, the forward probe lands at 0.0002 on the next
        // segment.
        if (s > 1.0f && hasNext && c > 0.0f) return EvaluateSegment(index + 1, (b / c) * (s - 1.0f));
        return EvaluateSegment(index, s);
    };
    for (size_t k = 0; k < t.size(); ++k) {
        const glm::vec3 pb = at(t[k] - probe);
        const glm::vec3 pf = at(t[k] + probe);
        // The curve point cancels out of the sum, leaving the line from the back probe to the
        // front one; if the two coincide the direction is zero.
        out[k] = Normalised((curvePoints[k] - pb) + (pf - curvePoints[k]));
    }
}

}  // namespace game

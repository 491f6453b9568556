// The road's centre line: an open chain of cubic Bezier segments kept as one flat list
// (anchor, control, control, anchor, ...), grown at the far end and cut at the near end.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "game/track/SegmentType.h"

namespace game {

class BezierPath {
public:
    // Element 3k is anchor k; 3k+1 and 3k+2 are the control points of segment k.
    std::vector<glm::vec3> points;

    // Takes the list over as its own points.
    explicit BezierPath(std::vector<glm::vec3> initialPoints) : points(std::move(initialPoints)) {}

    bool AutoSetControlPoints() const { return autoSetControlPoints; }
    // Switching on recomputes every control point; writing the current value does nothing.
    void AutoSetControlPoints(bool value);

    int NumPoints() const { return static_cast<int>(points.size()); }
    int NumSegments() const { return static_cast<int>(points.size()) / 3; }

    // Appends a segment ending at anchorPos (provisional controls, then the automatic ones).
    void AddSegment(glm::vec3 anchorPos);
    // Drops the first anchor and its segment's two controls; anchor 1 becomes anchor 0.
    void DeleteFirstSegment();
    std::array<glm::vec3, 4> GetPointsInSegment(int i) const;

    void AutoSetAnchorControlPoints(int anchorIndex);
    void AutoSetAllAffectedControlPoints(int updatedAnchorIndex);
    void AutoSetAllControlPoints();

    // Length estimate: chord plus half the control polygon (not the true arc length).
    float CalculateCurveLength(int index) const;
    // Points `spacing` apart along segment `index`, continuing from previousPoint (the last
    // point of the previous segment, or the start point, which segment 0 includes).
    std::vector<glm::vec3> CalculateSegmentPoints(int index, float spacing, glm::vec3 previousPoint,
                                                  SegmentType segmentType, float resolution = 1.0f) const;
    // Points at the given parameters; negative ones fall on the previous segment, rescaled
    // so that equal parameter steps mean equal estimated lengths.
    std::vector<glm::vec3> CalculatePointsOnCurve(int index, const std::vector<float>& t,
                                                  SegmentType segmentType) const;
    // Same, written into out (sized to t) so callers can reuse their buffer.
    void CalculatePointsOnCurve(int index, const std::vector<float>& t, SegmentType segmentType,
                                std::vector<glm::vec3>& out) const;
    // Unit forward directions at points[k] on the curve at parameter t[k], probed 0.0001
    // either side; probes past the ends continue on the neighbour segments.
    std::vector<glm::vec3> CalculateForwards(int index, const std::vector<glm::vec3>& curvePoints,
                                             const std::vector<float>& t) const;
    void CalculateForwards(int index, const std::vector<glm::vec3>& curvePoints, const std::vector<float>& t,
                           std::vector<glm::vec3>& out) const;

    glm::vec3 EvaluateSegment(int index, float t) const;

private:
    bool autoSetControlPoints = false;
};

}  // namespace game

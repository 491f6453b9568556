// The transform of a UI element: a rectangle placed by anchors in its parent's rect, a pivot,
// an anchored position and a size delta. Local position stays the stored truth, so plain
// transform moves, re-parenting and animation all agree with the anchored values.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Transform.h"

namespace engine {

// An axis-aligned rectangle (local units or screen pixels).
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public Transform {
public:
    static constexpr const char* kTypeName = "RectTransform";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }

    RectTransform() = default;
    RectTransform(const RectTransform& other) = default;

    glm::vec2 anchorMin() const { return aMin; }
    glm::vec2 anchorMax() const { return aMax; }
    glm::vec2 pivot() const { return piv; }
    glm::vec2 sizeDelta() const { return delta; }
    // The pivot's offset from the anchor reference point, in the parent's units.
    glm::vec2 anchoredPosition() const;
    glm::vec2 offsetMin() const { return anchoredPosition() - delta * piv; }
    glm::vec2 offsetMax() const { return anchoredPosition() + delta * (glm::vec2(1.0f) - piv); }

    // Each setter keeps the anchored position of this rect and of everything below it.
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Size along one axis with the anchors kept (as the layout editor's width and height).
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in own local units, the pivot at the origin.
    UiRect rect() const;
    glm::vec2 rectSize() const;
    // The four corners in world space (pixels for a screen canvas): bottom-left, top-left,
    // top-right, bottom-right.
    void GetWorldCorners(glm::vec3 out[4]) const;
    // The axis-aligned screen rectangle around the world corners.
    UiRect ScreenRect() const;
    // True when a screen point falls inside the (possibly rotated) rect.
    bool ContainsScreenPoint(glm::vec2 p) const;
    glm::vec2 ScreenToLocal(glm::vec2 p) const;

    void OnParentChanged() override {}

private:
    RectTransform* ParentRect() const;
    // The parent's rect in its own local units; a zero rect at the origin without a parent.
    UiRect ParentLocalRect() const;
    glm::vec2 AnchorReference() const;
    // Runs `change` on this rect while every anchored position at and below it is kept.
    template <class F>
    void KeepAnchored(F&& change);

    glm::vec2 aMin{0.5f};
    glm::vec2 aMax{0.5f};
    glm::vec2 piv{0.5f};
    glm::vec2 delta{100.0f};
};

}  // namespace engine

/*
 * Derives a UI rectangle from its anchors, pivot and size delta against the parent's rect,
 * recomputed up the parent chain on each query. The anchored position is not stored but worked out
 * from the local position, so setters that alter the layout go through KeepAnchored to move the
 * affected rects back into step. Screen queries map the rect out through the world matrix, or a
 * point back in.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

RectTransform* RectTransform::ParentRect() const { return dynamic_cast<RectTransform*>(parent()); }

UiRect RectTransform::ParentLocalRect() const {
    if (RectTransform* p = ParentRect()) return p->rect();
    return {};
}

glm::vec2 RectTransform::AnchorReference() const {
    UiRect pr = ParentLocalRect();
    // The pivot picks a point between the anchors: anchors 0 and 1 with pivot 0.5 give 0.5, the
    // middle of the parent.
    glm::vec2 a = aMin + (aMax - aMin) * piv;
    return pr.min + pr.size() * a;
}

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(localPosition()) - AnchorReference(); }

glm::vec2 RectTransform::rectSize() const {
    glm::vec2 parentSize = ParentLocalRect().size();
    // Spread anchors add their share of the parent: 200 wide, anchors 0.25 to 0.75 and delta -20
    // give 80.
    return parentSize * (aMax - aMin) + delta;
}

UiRect RectTransform::rect() const {
    glm::vec2 s = rectSize();
    return {-s * piv, s * (glm::vec2(1.0f) - piv)};
}

template <class F>
void RectTransform::KeepAnchored(F&& change) {
    // Gather the anchored positions top-down, change, then re-apply top-down so that each rect
    // is placed in its parent's new rect. The scratch list is reused across calls.
    static thread_local std::vector<std::pair<RectTransform*, glm::vec2>> kept;
    // Only entries from here up belong to this call, so a nested call on the same thread leaves
    // the outer one's entries alone.
    size_t base = kept.size();
    auto gather = [&](auto&& self, RectTransform* r) -> void {
        kept.emplace_back(r, r->anchoredPosition());
        // The walk stops at a child that is no RectTransform; rects below it see a zero parent
        // rect, so this change can't shift their reference.
        for (Transform* c : r->Children())
            if (auto* rc = dynamic_cast<RectTransform*>(c)) self(self, rc);
    };
    gather(gather, this);
    change();
    for (size_t i = base; i < kept.size(); ++i) {
        auto [r, a] = kept[i];
        glm::vec3 lp = r->localPosition();
        glm::vec2 p = r->AnchorReference() + a;
        if (p.x != lp.x || p.y != lp.y) r->SetLocalPosition({p.x, p.y, lp.z});
    }
    kept.resize(base);
}

void RectTransform::SetAnchorMin(glm::vec2 v) { KeepAnchored([&] { aMin = v; }); }
void RectTransform::SetAnchorMax(glm::vec2 v) { KeepAnchored([&] { aMax = v; }); }
void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    KeepAnchored([&] {
        aMin = min;
        aMax = max;
    });
}
void RectTransform::SetPivot(glm::vec2 v) { KeepAnchored([&] { piv = v; }); }
void RectTransform::SetSizeDelta(glm::vec2 v) {
    if (v == delta) return;
    KeepAnchored([&] { delta = v; });
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    glm::vec2 p = AnchorReference() + v;
    SetLocalPosition({p.x, p.y, localPosition().z});
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    glm::vec2 offset = v - offsetMin();
    // Taken before the size changes. The pivot moves by its share so the max offset stays put:
    // offset 10 at pivot 0.5 moves it 5 while the size shrinks by 10.
    glm::vec2 a = anchoredPosition() + offset * (glm::vec2(1.0f) - piv);
    SetSizeDelta(delta - offset);
    SetAnchoredPosition(a);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    glm::vec2 offset = v - offsetMax();
    glm::vec2 a = anchoredPosition() + offset * piv;
    SetSizeDelta(delta + offset);
    SetAnchoredPosition(a);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    assert(axis == 0 || axis == 1);
    glm::vec2 parentSize = ParentLocalRect().size();
    glm::vec2 d = delta;
    // Solves rectSize for the delta: size 300 in a 400-wide parent with anchors 0 to 0.5 gives
    // 100.
    d[axis] = size - parentSize[axis] * (aMax[axis] - aMin[axis]);
    SetSizeDelta(d);
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
    UiRect r = rect();
    const glm::mat4& m = localToWorldMatrix();
    out[0] = glm::vec3(m * glm::vec4(r.min.x, r.min.y, 0.0f, 1.0f));
    out[1] = glm::vec3(m * glm::vec4(r.min.x, r.max.y, 0.0f, 1.0f));
    out[2] = glm::vec3(m * glm::vec4(r.max.x, r.max.y, 0.0f, 1.0f));
    out[3] = glm::vec3(m * glm::vec4(r.max.x, r.min.y, 0.0f, 1.0f));
}

UiRect RectTransform::ScreenRect() const {
    glm::vec3 c[4];
    GetWorldCorners(c);
    // Starts from a real corner, since a zero rect would pull the screen origin into the bounds.
    UiRect out{glm::vec2(c[0]), glm::vec2(c[0])};
    for (const auto& p : c) {
        out.min = glm::min(out.min, glm::vec2(p));
        out.max = glm::max(out.max, glm::vec2(p));
    }
    return out;
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 p) const {
    // The screen is the x-y plane seen straight on: invert only the x-y part of the matrix, so
    // a rect flattened along z (scale z = 0) still maps back and can be hit.
    const glm::mat4& m = localToWorldMatrix();
    const glm::mat2 xy{glm::vec2(m[0]), glm::vec2(m[1])};
    // A nearly singular x-y part has no usable inverse, so the full transform's inverse is used
    // instead.
    if (std::abs(glm::determinant(xy)) < 1e-12f) return glm::vec2(InverseTransformPoint({p.x, p.y, 0.0f}));
    return glm::inverse(xy) * (p - glm::vec2(m[3]));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 p) const {
    glm::vec3 s = lossyScale();
    // A rect collapsed along x or y has no area to hit, so it is rejected before any inversion.
    if (std::abs(s.x) < 1e-9f || std::abs(s.y) < 1e-9f) return false;
    return rect().Contains(ScreenToLocal(p));
}

}  // namespace engine

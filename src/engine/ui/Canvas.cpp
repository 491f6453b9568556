/*
 * Sizes and places a root canvas so that its rect covers the screen, with one uniform scale
 * derived from the reference resolution. Construction and destruction keep the UI system's list in
 * step, copies included.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

Canvas::Canvas() { UiSystem::Track(this); }

Canvas::Canvas(const Canvas& other)
    : ComponentT<Canvas>(other),
      referenceResolution(other.referenceResolution),
      matchWidthOrHeight(other.matchWidthOrHeight),
      sortingOrder(other.sortingOrder),
      scale(other.scale) {
    UiSystem::Track(this);
}

Canvas::~Canvas() { UiSystem::Untrack(this); }

// Blends the width and height ratios as powers of two, so opposite ratios cancel: 2 and 0.5 at
// match 0.5 give 1. A 1080 × 2400 screen against 1080 × 1920 gives 1 at match 0 and 1.25 at match
// 1. Sizes of zero or less give 1, which keeps the logarithm and later divisions valid.
float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 reference, float match) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    float m = std::clamp(match, 0.0f, 1.0f);
    float lw = std::log2(screen.x / reference.x);
    float lh = std::log2(screen.y / reference.y);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::FitToScreen() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || rt->parent()) return;  // a nested canvas is laid out by its parent
    glm::vec2 screen(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    scale = ScaleFor(screen, referenceResolution, matchWidthOrHeight);
    glm::vec2 size = screen / scale;
    if (rt->anchorMin() != glm::vec2(0.5f) || rt->anchorMax() != glm::vec2(0.5f)) rt->SetAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
    if (rt->pivot() != glm::vec2(0.5f)) rt->SetPivot(glm::vec2(0.5f));
    rt->SetSizeDelta(size);
    // With centred anchors and pivot, half the screen as position makes the scaled rect run from
    // (0, 0) to the screen size.
    glm::vec3 pos(screen * 0.5f, 0.0f);
    if (rt->localPosition() != pos) rt->SetLocalPosition(pos);
    glm::vec3 s(scale, scale, 1.0f);
    if (rt->localScale() != s) rt->SetLocalScale(s);
    if (rt->localRotation() != glm::quat(1, 0, 0, 0)) rt->SetLocalRotation(glm::quat(1, 0, 0, 0));
}

void Canvas::Reflect(Reflector& r) {
    r.Field("scaleFactor", scale);
    r.Field("sortingOrder", sortingOrder);
}

}  // namespace engine

/*
 * Tests screen points against a graphic's rect and turns a local rect into a drawing placement: an
 * unrotated box around the transformed centre, with the angle kept separately.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/Reflect.h"

namespace engine {

bool Graphic::HitTest(glm::vec2 screenPoint) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}

void Graphic::Reflect(Reflector& r) {
    r.Field("color", color);
    r.Field("raycastTarget", raycastTarget);
}

UiPlacement PlaceRect(const RectTransform& rt, const UiRect& local) {
    const glm::mat4& m = rt.localToWorldMatrix();
    glm::vec2 c = local.center();
    glm::vec2 centre = glm::vec2(m * glm::vec4(c.x, c.y, 0.0f, 1.0f));
    glm::vec2 ax = glm::vec2(m[0]);
    glm::vec2 ay = glm::vec2(m[1]);
    // The matrix columns' lengths are the axis scales: a 100-unit width at scale 2 gives a half
    // width of 100 pixels.
    float sx = glm::length(ax), sy = glm::length(ay);
    glm::vec2 half = local.size() * 0.5f * glm::vec2(sx, sy);
    UiPlacement p;
    p.min = centre - half;
    p.max = centre + half;
    p.rotation = sx > 0.0f ? std::atan2(ax.y, ax.x) : 0.0f;
    p.scale = sx;
    return p;
}

}  // namespace engine

/*
 * Moves a content rect inside a view rect. Drag handlers place the content from the drag's start
 * point, and LateUpdate glides it by its velocity or pulls it back when it lies past an end. Both
 * ask Offset how far a position is out of bounds and write through SetContentPosition, which holds
 * a disabled axis still. LateUpdate also measures the drag's speed and reports a changed
 * normalized position, so listeners hear at most one change per update.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Movement past an end shrinks as it grows, so an over-drag feels like a rubber band.
float RubberDelta(float overStretch, float viewSize) {
    // The result nears viewSize but never reaches it: in a view of 1000, an over-drag of 100 gives
    // about 52.
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime, x = omega * dt;
    // A polynomial stands in for the exponential decay of a critically damped spring, which keeps
    // long frames stable.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // A step that would cross the target stops on it with no velocity left, so the content cannot
    // swing past the end.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0.0f ? (out - target) / dt : 0.0f;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

// The content's bounds and the view's, both in the view's local units.
static void Bounds(const RectTransform& view, const RectTransform& content, UiRect& vb, UiRect& cb) {
    // Two opposite corners are enough while the content is not turned against the view; min and
    // max sort them if a scale flips it.
    vb = view.rect();
    glm::vec3 c[4];
    content.GetWorldCorners(c);
    glm::vec2 a = glm::vec2(view.InverseTransformPoint(c[0])), b = glm::vec2(view.InverseTransformPoint(c[2]));
    cb = {glm::min(a, b), glm::max(a, b)};
}

glm::vec2 ScrollRect::Offset(glm::vec2 delta) const {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view || !c) return glm::vec2(0.0f);
    UiRect vb, cb;
    Bounds(*view, *c, vb, cb);
    // The shift is only tried out here, so callers can test a position before moving the content.
    cb.min += delta;
    cb.max += delta;
    glm::vec2 off(0.0f);
    for (int a = 0; a < 2; ++a) {
        if ((a == 0 && !horizontal) || (a == 1 && !vertical)) continue;
        float cs = cb.max[a] - cb.min[a], vs = vb.max[a] - vb.min[a];
        if (cs < vs) {
            // Short content rests at the top (vertical) or left (horizontal).
            off[a] = a == 1 ? vb.max[a] - cb.max[a] : vb.min[a] - cb.min[a];
        } else if (cb.min[a] > vb.min[a]) {
            // With a view from 0 to 100 and content from 20 to 220, this gives -20, which closes
            // the gap at the low end.
            off[a] = vb.min[a] - cb.min[a];
        } else if (cb.max[a] < vb.max[a]) {
            off[a] = vb.max[a] - cb.max[a];
        }
    }
    return off;
}

void ScrollRect::SetContentPosition(glm::vec2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    glm::vec2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) c->SetAnchoredPosition(p);
}

glm::vec2 ScrollRect::normalizedPosition() {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view || !c) return glm::vec2(0.0f);
    UiRect vb, cb;
    Bounds(*view, *c, vb, cb);
    glm::vec2 out(0.0f);
    for (int a = 0; a < 2; ++a) {
        float range = (cb.max[a] - cb.min[a]) - (vb.max[a] - vb.min[a]);
        // Content that fits reads as 0. For a view from 0 to 100 and content from -150 to 150, the
        // range is 200 and the result 0.75; an over-drag can leave 0 to 1.
        out[a] = range > 0.0f ? (vb.min[a] - cb.min[a]) / range : 0.0f;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view || !c) return;
    UiRect vb, cb;
    Bounds(*view, *c, vb, cb);
    glm::vec2 pos = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
        float range = (cb.max[a] - cb.min[a]) - (vb.max[a] - vb.min[a]);
        if (range <= 0.0f) continue;
        // The inverse of normalizedPosition: 0.75 of a range of 200 puts the content's low edge
        // 150 below the view's.
        float wantMin = vb.min[a] - p[a] * range;
        pos[a] += wantMin - cb.min[a];
    }
    SetContentPosition(pos);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = glm::vec2(0.0f); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view || !c || !isActiveAndEnabled()) return;
    pointerStart = view->ScreenToLocal(e.position);
    contentStart = c->anchoredPosition();
    isDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!isDragging || !view || !c) return;
    glm::vec2 delta = view->ScreenToLocal(e.position) - pointerStart;
    // Counting from the drag's start instead of the last event keeps rounding and rubber-band
    // damping from adding up.
    glm::vec2 pos = contentStart + delta;
    glm::vec2 off = Offset(pos - c->anchoredPosition());
    // First put the content exactly at the end, then let it stick out by the damped amount: 100
    // too far in a view of 1000 becomes about 52.
    pos += off;
    if (elastic) {
        glm::vec2 vs = view->rectSize();
        for (int a = 0; a < 2; ++a)
            if (off[a] != 0.0f) pos[a] -= RubberDelta(off[a], vs[a]);
    }
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { isDragging = false; }

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Unscaled time keeps scrolling alive while game time is slowed or stopped.
    float dt = Time::unscaledDeltaTime;
    glm::vec2 off = Offset(glm::vec2(0.0f));
    if (!isDragging && dt > 0.0f && (off != glm::vec2(0.0f) || velocity != glm::vec2(0.0f))) {
        glm::vec2 pos = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (elastic && off[a] != 0.0f) {
                float v = velocity[a];
                pos[a] = SmoothDamp(pos[a], pos[a] + off[a], v, elasticity, dt);
                velocity[a] = std::abs(v) < 1.0f ? 0.0f : v;
            } else if (inertia) {
                // The power makes the decay independent of frame rate: two half-second steps keep
                // the same share as one whole second.
                velocity[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity[a]) < 1.0f) velocity[a] = 0.0f;
                pos[a] += velocity[a] * dt;
            } else {
                velocity[a] = 0.0f;
            }
        }
        if (!elastic) {
            glm::vec2 o = Offset(pos - c->anchoredPosition());
            pos += o;
            for (int a = 0; a < 2; ++a)
                if (o[a] != 0.0f) velocity[a] = 0.0f;
        }
        SetContentPosition(pos);
    }
    if (isDragging && inertia && dt > 0.0f) {
        // Needs prevPosition from the previous update, so it must run before that is overwritten.
        // At 60 updates a second each sample weighs about a sixth, and a finger resting before
        // release lets the speed fade.
        glm::vec2 nv = (c->anchoredPosition() - prevPosition) / dt;
        velocity = velocity + (nv - velocity) * std::min(1.0f, dt * 10.0f);
    }
    prevPosition = c->anchoredPosition();
    glm::vec2 n = normalizedPosition();
    if (n != lastNormalized) {
        lastNormalized = n;
        onValueChanged.Invoke(n);
    }
}

void ScrollRect::Reflect(Reflector& r) {
    r.Field("velocity", velocity);
    r.Field("normalizedPosition", normalizedPosition());
}

}  // namespace engine

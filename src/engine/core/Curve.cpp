/*
 * Builds keyframed curves and samples them. Sampling finds the span around a time by binary
 * search, so the constructor sorts the keys and later insertions go straight to their sorted
 * place. Within a span the two values and the tangents facing each other are blended by a cubic.
 */
#include "engine/core/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    // Keys that share a time keep their given order: the first ends the span before that time, the
    // last begins the span after it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0}});
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0}});
    return AnimationCurve({Keyframe{t0, v0}, Keyframe{t1, v1}});
}

int AnimationCurve::AddKey(Keyframe key) {
    auto at = std::lower_bound(keys.begin(), keys.end(), key.time,
                               [](const Keyframe& k, float time) { return k.time < time; });
    if (at != keys.end() && at->time == key.time) return -1;
    at = keys.insert(at, key);
    return static_cast<int>(at - keys.begin());
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    // Written as a negation so that a NaN time also lands here and never reaches the search.
    if (!(t > keys.front().time)) return keys.front().value;
    if (!(t < keys.back().time)) return keys.back().value;

    // First key after t; the one before it starts the span (both exist after the clamps above).
    auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k1 = *right;
    const Keyframe& k0 = *(right - 1);
    float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value;
    float m0 = k0.outTangent;
    float m1 = k1.inTangent;
    if (!std::isfinite(m0) || !std::isfinite(m1)) return k0.value;  // stepped key

    // Tangents are per unit of time, so dt scales them to the span. From (0, 0) to (2, 10) at t =
    // 0.5, s is 0.25: flat tangents give 1.5625, slopes of 5 give 2.5.
    float s = (t - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * m0 + h01 * k1.value + h11 * dt * m1;
}

}  // namespace engine

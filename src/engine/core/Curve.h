// Keyframed curves for tuning values over time or distance: cubic Hermite between keys,
// held flat before the first key and after the last.
#pragma once
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per unit of time) arriving at and leaving the key; infinite means a step.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1); a single key when t0 == t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends, easing out of v0 and into v1.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // 0 with no keys, the key's value with one.
    float Evaluate(float t) const;
    // Inserts in time order and returns the key's index; −1 when a key already sits at that time.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value}); }

    const std::vector<Keyframe>& Keys() const { return keys; }
    int Length() const { return static_cast<int>(keys.size()); }

private:
    std::vector<Keyframe> keys;
};

}  // namespace engine

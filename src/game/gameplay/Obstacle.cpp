/*
 * Gives the default span an obstacle blocks, read from arrivalSide, and two stateless triangle
 * waves.
 */
#include "game/gameplay/Obstacle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/track/RoadCreator.h"

namespace game {

// For x = 5 the wrap gives 1, so the result is 2 − |1 − 2| = 1; floor keeps negative x in the same
// cycle.
float Obstacle::P(float x) { return 2.0f - std::fabs(x - 4.0f * std::floor(x / 4.0f) - 2.0f); }

Obstacle::Span Obstacle::BlockedSpan(float) const {
    const float half = RoadCreator::roadWidth * 0.5f;
    if (arrivalSide < 0) return {-half, 0.0f};
    if (arrivalSide > 0) return {0.0f, half};
    return {-0.1f * half, 0.1f * half};
}

// The cosine folds any angle into one period and acos makes the slope straight: T(π/2) = 0.
float Obstacle::T(float phi) {
    const float c = std::clamp(std::cos(phi), -1.0f, 1.0f);
    return 1.0f - (2.0f / std::numbers::pi_v<float>) * std::acos(c);
}

}  // namespace game

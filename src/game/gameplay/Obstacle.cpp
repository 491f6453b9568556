#include "game/gameplay/Obstacle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

float Obstacle::P(float x) { return 2.0f - std::fabs(x - 4.0f * std::floor(x / 4.0f) - 2.0f); }

float Obstacle::T(float phi) {
    const float c = std::clamp(std::cos(phi), -1.0f, 1.0f);
    return 1.0f - (2.0f / std::numbers::pi_v<float>) * std::acos(c);
}

}  // namespace game

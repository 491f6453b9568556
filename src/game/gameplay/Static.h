// A block standing on one half of the road, chosen at random; it covers that half from
// the edge to the centre line and does not move.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/gameplay/Obstacle.h"

namespace game {

class Static : public ObstacleT<Static> {
    BEATROLL_COMPONENT(Static)
    // Set on the template.
    glm::vec3 originalSize{1.0f};

    void StartMe() override;
    void Reflect(engine::Reflector& r) override;
    Span BlockedSpan(float timeAhead) const override;
};

}  // namespace game

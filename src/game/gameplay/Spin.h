// A spinning cylinder near one road edge, chosen at random, turning a quarter turn per
// beat; its phase does not depend on the arrival time.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/gameplay/Obstacle.h"

namespace game {

class Spin : public ObstacleT<Spin> {
    BEATROLL_COMPONENT(Spin)
    // Set on the template.
    engine::Handle<engine::Transform> cylinder;
    float cylinderRadius = 1.0f;
    glm::vec3 originalSize{1.0f};

    float side = 0.0f;
    float spinningSpeed = 0.0f;

    void StartMe() override;
    void AdaptToBeat() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;
    Span BlockedSpan(float timeAhead) const override;
};

}  // namespace game

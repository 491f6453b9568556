// A log swinging like a pendulum across the road with a period of four beats; at
// arrival it lies on the half of the road given by the placement's side.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/gameplay/Obstacle.h"

namespace game {

class Swing : public ObstacleT<Swing> {
    BEATROLL_COMPONENT(Swing)
    // Set on the template.
    glm::vec3 originalSize{1.0f};
    engine::Handle<engine::Transform> log;

    float time = 0.0f;
    float beat = 0.0f;
    float destinationAngle = 0.0f;
    int fitToBeat = 0;

    void StartMe() override;
    void AdaptToBeat() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;
    float angleOverTime() const;
    // The log's angle `ahead` game seconds from now.
    float AngleAt(float ahead) const;
    Span BlockedSpan(float timeAhead) const override;

private:
    void Step(float dt);
    void SetPose();
};

}  // namespace game

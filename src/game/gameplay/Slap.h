// An arm on a hub that sweeps across the road between the two edges, end to end in two
// beats; at arrival it lies on the half of the road given by the placement's side.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/gameplay/Obstacle.h"

namespace game {

class Slap : public ObstacleT<Slap> {
    BEATROLL_COMPONENT(Slap)
    // Set on the template.
    float originalLength = 1.0f;
    engine::Handle<engine::Transform> childTransform;

    float time = 0.0f;
    float beat = 0.0f;
    float destination = 0.0f;
    float beatOffset = 1.0f;

    void StartMe() override;
    void AdaptToBeat() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;
    float angleOverTime() const;
    // The arm's angle `ahead` game seconds from now.
    float AngleAt(float ahead) const;
    Span BlockedSpan(float timeAhead) const override;

private:
    void Step(float dt);
    void SetPose();
};

}  // namespace game

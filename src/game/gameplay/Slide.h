// A block that slides across the road between two anchors flush with its edges, on a
// triangle wave of four beats; at arrival it stands against the edge given by the side.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/gameplay/Obstacle.h"

namespace game {

class Slide : public ObstacleT<Slide> {
    BEATROLL_COMPONENT(Slide)
    // Set on the template.
    glm::vec3 originalSize{1.0f};

    glm::vec3 anchors[2]{};
    float time = 0.0f;
    float beat = 0.0f;
    float destinationAngle = 0.0f;
    int fitToBeat = 0;
    glm::vec3 mid{0.0f};
    glm::vec3 halfWay{0.0f};

    void StartMe() override;
    void AdaptToBeat() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;
    glm::vec3 positionOverTime() const;
    Span BlockedSpan(float timeAhead) const override;

private:
    void Step(float dt);
};

}  // namespace game

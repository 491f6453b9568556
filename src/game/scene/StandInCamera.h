// A plain follow camera for the game scene until the real one is in it: rides behind and
// above the path follower and keeps the terrain chunks updated for its view. It removes
// itself when the scene holds another camera that draws to the screen.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {
class GameObject;
}

namespace game {

class StandInCamera : public engine::ComponentT<StandInCamera> {
    BEATROLL_COMPONENT(StandInCamera)

    engine::Handle<engine::Transform> follower;
    glm::vec3 offset{0.0f, 2.45f, -5.25f};  // in the follower's frame

    int ExecutionOrder() const override { return 50; }  // after the follower moved
    void Start() override;
    void LateUpdate() override;

    // The rig (this component) with a tilted child camera tagged "MainCamera"; the terrain
    // is viewed from the rig.
    static engine::GameObject* Create(engine::Transform* follower, float tiltDegrees);
};

}  // namespace game

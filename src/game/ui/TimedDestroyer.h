// Removes its object after a lifetime drawn between two bounds (the collectibles' shards).
// It counts the engine's frame time.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class TimedDestroyer : public engine::ComponentT<TimedDestroyer> {
    BEATROLL_COMPONENT(TimedDestroyer)

    // Set on the template: lower and upper bound of the lifetime in seconds.
    glm::vec2 times{1.0f, 2.0f};

    float time = 0.0f;
    float currTime = 0.0f;

    void Start() override;
    void Update() override;
};

}  // namespace game

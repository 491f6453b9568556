// Measures when the path follower passes each obstacle: the moment, in game time, it crosses
// the road point of its beat, interpolated between the two physics steps around it. Idle unless
// the frame profiler records; the moments go to its "pass" events.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class BeatMeter : public engine::ComponentT<BeatMeter> {
    BEATROLL_COMPONENT(BeatMeter)

    void FixedUpdate() override;

    // The fraction of the step from `before` to `after` at which the crossing of the plane
    // through `point` across `forward` happens, or a negative value when it is not crossed.
    static float CrossingFraction(glm::vec3 before, glm::vec3 after, glm::vec3 point, glm::vec3 forward);

private:
    bool hasLast = false;
    glm::vec3 last{0.0f};
};

}  // namespace game

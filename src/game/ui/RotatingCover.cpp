/*
 * Adds a small turn to the current rotation each frame, scaled by deltaTime: at speed -40 a 0.05 s
 * frame turns it by -2 degrees.
 */
#include "game/ui/RotatingCover.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void RotatingCover::Update() {
    if (speed == 0.0f) return;
    engine::Transform* t = transform();
    t->SetLocalRotation(t->localRotation() * glm::angleAxis(glm::radians(speed * engine::Time::deltaTime), glm::vec3(0, 0, 1)));
}

void RotatingCover::Reflect(engine::Reflector& r) { r.Field("speed", speed); }

}  // namespace game

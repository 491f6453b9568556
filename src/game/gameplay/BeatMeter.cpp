#include "game/gameplay/BeatMeter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Perf.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "game/core/Mess.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/track/PathFollow.h"

namespace game {

float BeatMeter::CrossingFraction(glm::vec3 before, glm::vec3 after, glm::vec3 point, glm::vec3 forward) {
    const float a = glm::dot(before - point, forward);
    const float b = glm::dot(after - point, forward);
    if (!(a < 0.0f && b >= 0.0f)) return -1.0f;
    return a / (a - b);
}

void BeatMeter::FixedUpdate() {
    static const int pass = engine::Perf::Counter("pass");
    if (!engine::Perf::Enabled()) return;
    PathFollow* follow = PathFollow::instance;
    PlacingHandler* placing = PlacingHandler::instance;
    if (!follow || !placing || !Mess::instance || !Mess::instance->isPlaying) {
        hasLast = false;
        return;
    }
    // Before this step's physics the body stands where the previous step left it.
    const engine::RigidBody* body = follow->rb.Get();
    const glm::vec3 now = body ? body->position() : follow->transform()->position();
    const double nowTime = engine::Time::fixedTime - engine::Time::fixedDeltaTime;
    if (hasLast) {
        // The plane across the follower's own motion through the obstacle's beat point (its
        // root may stand off it, along the road too). Only the obstacle beside the crossing counts, not
        // one whose plane a curve crosses elsewhere: half a second of travel is under the
        // two beats between two obstacles.
        const glm::vec3 step = now - last;
        const float length = glm::length(step);
        const glm::vec3 forward = length > 1e-6f ? step / length : glm::vec3(0.0f);
        const float near = follow->speed * 0.5f;
        for (const auto& segment : placing->objectsInSegment)
            for (const auto& handle : segment) {
                engine::GameObject* object = handle.Get();
                const Obstacle* obstacle = object ? object->GetComponent<Obstacle>() : nullptr;
                if (!obstacle) continue;
                const glm::vec3 point = obstacle->beatPoint;
                const float f = CrossingFraction(last, now, point, forward);
                if (f < 0.0f || glm::distance(glm::mix(last, now, f), point) > near) continue;
                engine::Perf::Event(pass, nowTime - engine::Time::fixedDeltaTime * (1.0 - f));
            }
    }
    last = now;
    hasLast = true;
}

}  // namespace game

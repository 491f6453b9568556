/*
 * Computes the arm's angle from the time left until arrival instead of turning it step by step.
 * StartMe fits the arm to the road and picks the target phase, AdaptToBeat reloads the time and
 * tempo, and Step counts the time down. BlockedSpan evaluates the same angle for a later moment,
 * so prediction and pose agree.
 */
#include "game/gameplay/Slap.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/Reflect.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/RunClock.h"
#include "game/track/RoadCreator.h"

namespace game {

void Slap::StartMe() {
    const PlacingHandler* ph = PlacingHandler::instance;
    const float k = RoadCreator::roadWidth * 0.5f / originalLength;
    transform()->SetLocalScale(transform()->localScale() * k);
    transform()->Rotate(glm::vec3(0.0f, 90.0f, 0.0f), engine::Space::Self);
    beatOffset = 1.0f;
    const int side = ph ? ph->currSide : 0;
    const int beatParity = ph ? ph->currBeat : 0;
    // With parity 0, side 0 gives -1 and side 1 gives 1; otherwise the values are 0 and 2.
    destination = 2.0f * static_cast<float>(side) - (beatParity == 0 ? 1.0f : 0.0f);
    AdaptToBeat();
    // This is AngleAt's phase with no time left, so it names the side at arrival, not the present
    // one.
    arrivalSide = static_cast<int>(std::lround(P(destination + beatOffset) - 1.0f));
    Step(RunClock::Delta());
}

void Slap::AdaptToBeat() {
    time = PlacingHandler::instance ? PlacingHandler::instance->timeToGo : 0.0f;
    beat = RunClock::Beat();
    SetPose();
}

void Slap::Update() { Step(RunClock::Delta()); }

void Slap::Step(float dt) {
    if (!RunClock::Running()) return;
    time -= dt;
    SetPose();
}

float Slap::angleOverTime() const { return AngleAt(0.0f); }

float Slap::AngleAt(float ahead) const { return (P(destination + beatOffset + beat * (time - ahead)) - 1.0f) * 90.0f; }

Obstacle::Span Slap::BlockedSpan(float timeAhead) const {
    // The arm reaches from the hub on the centre line to the road edge; the hub and the
    // arm's width block a little around it.
    const float half = RoadCreator::roadWidth * 0.5f;
    // At 90 degrees the tip is at half, so the span runs from -0.1 to 1.1 of half; at 0 degrees
    // only the core remains.
    const float tip = half * std::sin(glm::radians(AngleAt(timeAhead)));
    const float core = 0.1f * half;
    return {std::min(tip, 0.0f) - core, std::max(tip, 0.0f) + core};
}

void Slap::SetPose() {
    if (engine::Transform* arm = childTransform.Get()) arm->SetLocalEulerAngles({angleOverTime(), 0.0f, 0.0f});
}

void Slap::Reflect(engine::Reflector& r) {
    r.Field("time", time);
    r.Field("beat", beat);
    r.Field("destination", destination);
    r.Field("angleOverTime", angleOverTime());
}

}  // namespace game

/*
 * Swings a log by a sine of the time left until arrival. StartMe scales and raises the frame and
 * picks the phase to reach, AdaptToBeat reloads the time and tempo, and Step counts down while a
 * run is in progress. The pose and BlockedSpan both go through AngleAt, so a predicted span
 * matches the later pose as long as the tempo holds.
 */
#include "game/gameplay/Swing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/RunClock.h"
#include "game/track/RoadCreator.h"

namespace game {

void Swing::StartMe() {
    const PlacingHandler* ph = PlacingHandler::instance;
    engine::Transform* t = transform();
    t->SetLocalScale(t->localScale() * (Mess::scale * 0.002f));
    t->SetPosition(t->TransformPoint({0.0f, originalSize.y / 2.0f, 0.0f}));
    if (engine::Transform* l = log.Get()) l->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    fitToBeat = 0;
    const int side = ph ? ph->currSide : 0;
    const int beatParity = ph ? ph->currBeat : 0;
    // With parity 0, side 1 gives pi/2, a sine of 1 and so 90 degrees; side 0 gives -90. Otherwise
    // the angle is 0 or pi, the log hangs at 0 degrees, and arrivalSide is 0.
    destinationAngle = (2.0f * static_cast<float>(side) - (beatParity == 0 ? 1.0f : 0.0f)) * std::numbers::pi_v<float> / 2.0f;
    AdaptToBeat();
    arrivalSide = beatParity == 0 ? (side == 1 ? 1 : -1) : 0;
    Step(RunClock::Delta());
}

void Swing::AdaptToBeat() {
    // At 2 beats per second this is pi radians per second, so a swing of 2 pi takes 2 seconds.
    beat = RunClock::Beat() * 0.5f * std::numbers::pi_v<float>;
    time = PlacingHandler::instance ? PlacingHandler::instance->timeToGo : 0.0f;
    SetPose();
}

void Swing::Update() { Step(RunClock::Delta()); }

void Swing::Step(float dt) {
    if (!RunClock::Running()) return;
    time -= dt;
    SetPose();
}

float Swing::angleOverTime() const { return AngleAt(0.0f); }

float Swing::AngleAt(float ahead) const {
    return std::sin(destinationAngle + static_cast<float>(fitToBeat) + beat * (time - ahead)) * 90.0f;
}

Obstacle::Span Swing::BlockedSpan(float timeAhead) const {
    // The log hangs from the centre line and reaches the road edge when it lies flat.
    const float half = RoadCreator::roadWidth * 0.5f;
    // At 30 degrees the tip is at 0.5 of half, so the span runs from -0.1 to 0.6 of it.
    const float tip = half * std::sin(glm::radians(AngleAt(timeAhead)));
    const float core = 0.1f * half;
    return {std::min(tip, 0.0f) - core, std::max(tip, 0.0f) + core};
}

void Swing::SetPose() {
    if (engine::Transform* l = log.Get()) l->SetLocalEulerAngles({0.0f, 0.0f, angleOverTime()});
}

void Swing::Reflect(engine::Reflector& r) {
    r.Field("time", time);
    r.Field("beat", beat);
    r.Field("destinationAngle", destinationAngle);
    r.Field("angleOverTime", angleOverTime());
}

}  // namespace game

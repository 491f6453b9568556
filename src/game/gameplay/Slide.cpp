/*
 * Moves a block along a fixed line between two anchors, with its place computed from the time left
 * until arrival. StartMe must turn, scale and raise the block before it derives the anchors,
 * because they come from the transform. After that, AdaptToBeat and Step change only the time,
 * tempo and position, and BlockedSpan reads the same wave ahead of time.
 */
#include "game/gameplay/Slide.h"

#include <numbers>

#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/RunClock.h"
#include "game/track/RoadCreator.h"

namespace game {

void Slide::StartMe() {
    const PlacingHandler* ph = PlacingHandler::instance;
    engine::Transform* t = transform();
    t->Rotate(glm::vec3(0.0f, 90.0f, 0.0f), engine::Space::Self);
    t->SetLocalScale(t->localScale() * (Mess::scale * 0.0035f));
    t->SetPosition(t->TransformPoint({0.0f, originalSize.y * 0.5f, 0.0f}));
    const float h = RoadCreator::roadWidth * 0.5f;
    const glm::vec3 s = t->localScale();
    // Local units: with h 3, scale 0.5 and depth 4 this is 6 - 2 = 4, or 2 in the world; the half
    // depth of 1 then ends at the edge.
    const float reach = h / s.z - originalSize.z * 0.5f;
    anchors[1] = t->TransformPoint({0.0f, 0.0f, reach});
    anchors[0] = t->TransformPoint({0.0f, 0.0f, -reach});
    halfWay = (anchors[1] - anchors[0]) / 2.0f;
    mid = anchors[0] + halfWay;
    fitToBeat = 0;
    const int side = ph ? ph->currSide : 0;
    const int beatParity = ph ? ph->currBeat : 0;
    // With parity 0, side 0 gives -pi and side 1 gives 0; otherwise the angles are -pi/2 and pi/2,
    // and arrivalSide is 0.
    destinationAngle = (2.0f * static_cast<float>(side) - 2.0f + (beatParity != 0 ? 1.0f : 0.0f)) *
                       std::numbers::pi_v<float> / 2.0f;
    AdaptToBeat();
    arrivalSide = beatParity == 0 ? (side == 1 ? 1 : -1) : 0;
    Step(RunClock::Delta());
}

void Slide::AdaptToBeat() {
    // Radians per game second: 2 beats per second give pi, so a full 2 pi lasts four beats.
    beat = RunClock::Beat() * 0.5f * std::numbers::pi_v<float>;
    time = PlacingHandler::instance ? PlacingHandler::instance->timeToGo : 0.0f;
    transform()->SetPosition(positionOverTime());
}

void Slide::Update() { Step(RunClock::Delta()); }

void Slide::Step(float dt) {
    if (!RunClock::Running()) return;
    time -= dt;
    transform()->SetPosition(positionOverTime());
}

glm::vec3 Slide::positionOverTime() const {
    // A wave value of 1 lands on anchors[1], and -1 on anchors[0].
    return mid + halfWay * T(destinationAngle + static_cast<float>(fitToBeat) + beat * time);
}

Obstacle::Span Slide::BlockedSpan(float timeAhead) const {
    // The block's centre across the road on the line between the anchors, and its depth.
    const float across = glm::length(halfWay) * T(destinationAngle + static_cast<float>(fitToBeat) + beat * (time - timeAhead));
    const float half = originalSize.z * 0.5f * transform()->localScale().z;
    return {across - half, across + half};
}

void Slide::Reflect(engine::Reflector& r) {
    r.Field("time", time);
    r.Field("beat", beat);
    r.Field("destinationAngle", destinationAngle);
    r.Field("positionOverTime", positionOverTime());
}

}  // namespace game

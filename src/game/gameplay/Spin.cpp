/*
 * Places a cylinder near a randomly chosen road edge and turns it in time with the beat. StartMe
 * fixes the signed side first, since AdaptToBeat takes the direction of spin from it and
 * BlockedSpan takes the centre.
 */
#include "game/gameplay/Spin.h"

#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/gameplay/RunClock.h"
#include "game/track/RoadCreator.h"

namespace game {

void Spin::StartMe() {
    engine::Transform* t = transform();
    t->SetLocalScale(t->localScale() * (Mess::scale * 0.0035f));
    const float sx = t->localScale().x;
    // With half the road at 3, scale 0.5 and radius 1, the centre sits at 3 - 0.5 * 2 = 2.
    side = RoadCreator::roadWidth * 0.5f - sx * (cylinderRadius + 1.0f);
    if (engine::Random::Range(0, 2) == 1) side = -side;
    arrivalSide = side > 0.0f ? 1 : -1;
    t->Rotate(glm::vec3(0.0f, 11.25f, 0.0f), engine::Space::Self);
    // Dividing by sx cancels the scale that TransformPoint applies.
    t->SetPosition(t->TransformPoint({side / sx, originalSize.y * 0.5f, 0.0f}));
    AdaptToBeat();
    Update();
}

void Spin::AdaptToBeat() {
    // Two beats per second give 180 degrees per second.
    spinningSpeed = RunClock::Beat() * 90.0f;
    if (side < 0.0f) spinningSpeed = -spinningSpeed;
}

void Spin::Update() {
    if (!RunClock::Running()) return;
    if (engine::Transform* c = cylinder.Get())
        c->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), spinningSpeed * RunClock::Delta(), engine::Space::Self);
}

Obstacle::Span Spin::BlockedSpan(float) const {
    // The cylinder and the turned box around it, a little wider than the radius.
    const float r = cylinderRadius * transform()->localScale().x * 1.05f;
    return {side - r, side + r};
}

void Spin::Reflect(engine::Reflector& r) {
    r.Field("side", side);
    r.Field("spinningSpeed", spinningSpeed);
}

}  // namespace game

/*
 * Keeps the ball's sideways offset in the follower's frame and turns it into a world position.
 * Swipe changes the offset and applies it at once; FixedUpdate applies it again so the ball keeps
 * up with the moving follower.
 */
#include "game/gameplay/TouchControl.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/physics/RigidBody.h"
#include "game/core/Mess.h"
#include "game/track/RoadCreator.h"

namespace game {

void TouchControl::Awake() { instance = this; }

void TouchControl::OnDestroy() {
    // Leaves the pointer alone if another instance has since taken it over.
    if (instance == this) instance = nullptr;
}

void TouchControl::OnEnable() {
    instance = this;
    offset = glm::vec3(0.0f);
    canControl = true;
    rb = gameObject()->GetComponent<engine::RigidBody>();
    roadWidth = RoadCreator::roadWidth;
    mulitplier = 2.4f;
    borderWidth = Mess::scale * 0.01f;
}

void TouchControl::FixedUpdate() {
    if (canControl) Position();
}

void TouchControl::Position() {
    const engine::Transform* f = follower.Get();
    if (!f) return;
    const glm::vec3 p = f->TransformPoint(offset);
    if (engine::RigidBody* body = rb.Get()) body->SetPosition(p);
    else transform()->SetPosition(p);
}

void TouchControl::Swipe(float delta) {
    if (!canControl) return;
    if (roadWidth == 0.0f) roadWidth = RoadCreator::roadWidth;
    // A drag over a tenth of the screen moves the ball 0.24 of the road's width.
    float x = offset.x + roadWidth * delta * mulitplier;
    if (engine::Input::touchCount() > 0) {
        touch = engine::Input::GetTouch(0);
        // A finger that just went down puts the ball where it points across the screen.
        if (touch.phase == engine::TouchPhase::Began) x = (touch.viewportPosition.x - 0.5f) * roadWidth * mulitplier;
    }
    // The floor of zero keeps the clamp's bounds in order when the margin is wider than half the
    // road; the ball then stays on the centre line.
    const float limit = std::max(Limit(), 0.0f);
    offset = glm::vec3(std::clamp(x, -limit, limit), 0.0f, 0.0f);
    Position();
}

void TouchControl::Reflect(engine::Reflector& r) {
    r.Field("offset", offset);
    r.Field("roadWidth", roadWidth);
    r.Field("mulitplier", mulitplier);
    r.Field("borderWidth", borderWidth);
    r.Field("canControl", canControl);
}

}  // namespace game

#include "game/gameplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app/Automation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/Mess.h"
#include "game/core/TutorialHandler.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TouchControl.h"
#include "game/track/PathFollow.h"

namespace game {

namespace {

// The first launch's tutorial waits for a finger before its run starts.
bool TutorialWaits(const Mess& mess) {
    const TutorialHandler* tutorial = TutorialHandler::instance;
    return tutorial && tutorial->isActiveAndEnabled() && !mess.isPlaying && !mess.isPaused &&
           mess.runEnd == Mess::RunEnd::None;
}

float BallRadius(const Player& ball) {
    const float scale = ball.transform()->lossyScale().x;
    if (const engine::SphereCollider* c = ball.coll.Get()) return c->radius() * scale;
    return 0.5f * scale;
}

}  // namespace

void AutoPlayer::Awake() { instance = this; }

void AutoPlayer::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AutoPlayer::SetOn(bool value) {
    Release();
    on = value;
}

void AutoPlayer::Press(float x) {
    pointerX = std::clamp(x, 0.05f, 0.95f);
    engine::Input::InjectPointer(engine::PointerAction::Down, pointerX, pointerY);
    pressed = true;
    restingFrames = 0;
    // A finger that goes down puts the ball where it points across the screen.
    const TouchControl* tc = TouchControl::instance;
    const float gain = tc ? tc->roadWidth * tc->mulitplier : 0.0f;
    anchorX = pointerX;
    anchorOffset = (pointerX - 0.5f) * gain;
}

void AutoPlayer::Release() {
    if (pressed) engine::Input::InjectPointer(engine::PointerAction::Up, pointerX, pointerY);
    pressed = false;
}

float AutoPlayer::FreeLane(float lo, float hi, float limit, float radius, float current) {
    const float leftHi = lo - radius, rightLo = hi + radius;
    const float left = leftHi + limit, right = limit - rightLo;  // widths of the two stretches
    const float leftMid = (std::clamp(leftHi, -limit, limit) - limit) * 0.5f;
    const float rightMid = (std::clamp(rightLo, -limit, limit) + limit) * 0.5f;
    if (std::fabs(left - right) < 1e-3f) return std::fabs(current - leftMid) <= std::fabs(current - rightMid) ? leftMid : rightMid;
    return left > right ? leftMid : rightMid;
}

float AutoPlayer::ChooseTarget() const {
    const PlacingHandler* ph = PlacingHandler::instance;
    const Player* ball = Player::instance;
    const TouchControl* tc = TouchControl::instance;
    if (!ph || !ball || !tc || !tc->follower) return 0.0f;
    const engine::Transform* frame = tc->follower.Get();
    const glm::vec3 forward = frame->forward();
    const glm::vec3 origin = frame->position();
    // The nearest obstacle, coin or gem not yet left behind, measured along the road.
    float best = std::numeric_limits<float>::max();
    const Obstacle* next = nullptr;
    for (const auto& segment : ph->objectsInSegment) {
        for (const auto& handle : segment) {
            const engine::GameObject* object = handle.Get();
            if (!object || object->IsDestroying()) continue;
            const Obstacle* obstacle = object->GetComponent<Obstacle>();
            if (!obstacle && !object->GetComponent<Collectible>()) continue;
            const float ahead = glm::dot(object->transform()->position() - origin, forward);
            if (ahead < -passMargin || ahead >= best) continue;
            best = ahead;
            next = obstacle;
        }
    }
    const float limit = std::max(tc->Limit() - 1e-3f, 0.0f);
    if (!next) return 0.0f;  // the centre line: a coin or gem, or an empty road
    // When the ball gets there, in the game seconds the obstacles count.
    const float speed = PathFollow::instance ? PathFollow::instance->speed : 0.0f;
    const float timeAhead = speed > 0.0f ? std::max(best, 0.0f) / speed : 0.0f;
    const Obstacle::Span span = next->BlockedSpan(timeAhead);
    return FreeLane(span.lo, span.hi, limit, BallRadius(*ball) + clearance, tc->offset.x);
}

void AutoPlayer::Update() {
    if (!on) return;
    const Mess* mess = Mess::instance;
    const TouchControl* tc = TouchControl::instance;
    const bool steering = mess && mess->isPlaying && tc && tc->canControl;
    if (!mess || !tc || (!steering && !TutorialWaits(*mess))) {
        Release();
        return;
    }
    const float gain = tc->roadWidth * tc->mulitplier;
    if (gain <= 0.0f) return;
    // Something else lifted the finger (a script's release): press again where the ball is.
    if (pressed && engine::Input::touchCount() == 0) pressed = false;
    if (!pressed) {
        Press(0.5f + tc->offset.x / gain);
        return;
    }
    targetOffset = steering ? ChooseTarget() : tc->offset.x;
    // Once the pointer has rested, the offset shows all of its moves; a difference means the
    // ball was put elsewhere, and the mapping starts from where it is.
    if (++restingFrames >= settleFrames && std::fabs(tc->offset.x - (anchorOffset + (pointerX - anchorX) * gain)) > 1e-3f) {
        anchorX = pointerX;
        anchorOffset = tc->offset.x;
    }
    const float wanted = anchorX + (targetOffset - anchorOffset) / gain;
    if (std::fabs(wanted - pointerX) < 1e-5f) return;
    if (wanted < 0.02f || wanted > 0.98f) {
        // Out of screen room: lift the finger and press again next frame.
        Release();
        return;
    }
    pointerX = wanted;
    restingFrames = 0;
    engine::Input::InjectPointer(engine::PointerAction::Move, pointerX, pointerY);
}

void AutoPlayer::Reflect(engine::Reflector& r) {
    r.Field("on", on);
    r.Field("targetOffset", targetOffset);
    r.Field("pointerX", pointerX);
}

void AutoPlayer::RegisterCommand() {
    engine::Automation::RegisterCommand(
        "autoplay", 1, 1, [](const engine::Automation::Args& args, const engine::CommandContext&) {
            const std::string& v = args[0];
            if (v != "on" && v != "off") return engine::CommandResult::Fail("autoplay: expected on or off, got '" + v + "'");
            if (!instance) return engine::CommandResult::Fail("autoplay: the game scene has no ball to steer");
            instance->SetOn(v == "on");
            return engine::CommandResult::Done();
        });
}

}  // namespace game

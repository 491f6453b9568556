#include "game/gameplay/AutoPlayer.h"

#include <algorithm>
#include <limits>

#include "engine/app/Automation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "game/core/Mess.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TouchControl.h"
#include "game/track/RoadCreator.h"

namespace game {

void AutoPlayer::Awake() { instance = this; }

void AutoPlayer::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AutoPlayer::SetOn(bool value) {
    if (!value && pressed) engine::Input::InjectPointer(engine::PointerAction::Up, pointerX, pointerY);
    on = value;
    pressed = false;
}

float AutoPlayer::ChooseTarget() const {
    const PlacingHandler* ph = PlacingHandler::instance;
    const Player* ball = Player::instance;
    const TouchControl* tc = TouchControl::instance;
    if (!ph || !ball || !tc || !tc->follower) return 0.0f;
    const engine::Transform* frame = tc->follower.Get();
    const glm::vec3 forward = frame->forward();
    const glm::vec3 origin = ball->transform()->position();
    // The nearest obstacle, coin or gem not yet left behind, measured along the road's
    // direction: the lane away from an obstacle's side, the centre line for a collectible.
    float best = std::numeric_limits<float>::max();
    int side = 0;
    for (const auto& segment : ph->objectsInSegment) {
        for (const auto& handle : segment) {
            const engine::GameObject* object = handle.Get();
            if (!object || object->IsDestroying()) continue;
            const Obstacle* obstacle = object->GetComponent<Obstacle>();
            if (!obstacle && !object->GetComponent<Collectible>()) continue;
            const float ahead = glm::dot(object->transform()->position() - origin, forward);
            if (ahead < -passMargin || ahead >= best) continue;
            best = ahead;
            side = obstacle ? obstacle->arrivalSide : 0;
        }
    }
    if (side == 0) return 0.0f;
    return -static_cast<float>(side) * std::min(RoadCreator::roadWidth * 0.27f, tc->Limit());
}

void AutoPlayer::Update() {
    if (!on) return;
    const Mess* mess = Mess::instance;
    const TouchControl* tc = TouchControl::instance;
    if (!mess || !mess->isPlaying || !tc || !tc->canControl) {
        if (pressed) engine::Input::InjectPointer(engine::PointerAction::Up, pointerX, pointerY);
        pressed = false;
        return;
    }
    targetOffset = ChooseTarget();
    const float gain = tc->roadWidth * tc->mulitplier;
    if (gain <= 0.0f) return;
    if (!pressed) {
        // A fresh press where the ball is, so the drag starts from the present offset.
        pointerX = std::clamp(0.5f + tc->offset.x / gain, 0.05f, 0.95f);
        engine::Input::InjectPointer(engine::PointerAction::Down, pointerX, pointerY);
        pressed = true;
        return;
    }
    const float wanted = pointerX + (targetOffset - tc->offset.x) / gain;
    if (wanted < 0.02f || wanted > 0.98f) {
        // Out of screen room: lift the finger and press again next frame.
        engine::Input::InjectPointer(engine::PointerAction::Up, pointerX, pointerY);
        pressed = false;
        return;
    }
    pointerX = wanted;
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

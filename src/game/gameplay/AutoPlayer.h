// The autoplay bot of the script driver: predicts what the next live obstacle blocks across
// the road when the ball reaches it, and holds a pointer (the same input a finger gives) over
// the middle of the free lane, or over the centre line for a coin or gem ahead.
#pragma once
#include "engine/core/Component.h"

namespace game {

class AutoPlayer : public engine::ComponentT<AutoPlayer> {
    BEATROLL_COMPONENT(AutoPlayer)
    static inline AutoPlayer* instance = nullptr;
    // The pointer's height on the screen while it steers (the world screen's free band).
    static constexpr float pointerY = 0.55f;
    // A passed obstacle is left this far behind (world units: its half depth, turned, the
    // ball, and the road's bend between the two) before the lane changes.
    static constexpr float passMargin = 1.0f;
    // Room kept between the ball and a blocked stretch, on top of the ball's radius.
    static constexpr float clearance = 0.02f;
    // Frames the pointer must rest before the ball's offset shows all of its moves.
    static constexpr int settleFrames = 3;

    bool on = false;
    bool pressed = false;
    float pointerX = 0.5f;
    float targetOffset = 0.0f;

    int ExecutionOrder() const override { return -200; }  // before the steering reads input
    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void SetOn(bool value);
    // The lateral offset the ball should have now (0 with nothing ahead).
    float ChooseTarget() const;
    // The middle of the widest free stretch of [−limit, limit] beside `blocked`, for a ball
    // of `radius`; ties go to the side nearer `current`.
    static float FreeLane(float lo, float hi, float limit, float radius, float current);
    // Registers the script command `autoplay on|off`.
    static void RegisterCommand();

private:
    // The pointer maps to the ball's offset as anchorOffset + (x − anchorX) × gain, as the
    // steering turns drags into offsets; set at each press and whenever the ball was moved
    // by something else (a revive puts it back on the centre line).
    float anchorX = 0.5f;
    float anchorOffset = 0.0f;
    int restingFrames = 0;

    void Press(float x);
    void Release();
};

}  // namespace game

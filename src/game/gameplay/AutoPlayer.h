// The autoplay bot of the script driver: reads the next live obstacle and the half of the
// road it covers at arrival, and drags a pointer (the same input a finger gives) to the free
// lane, or to the centre line for a coin or gem ahead.
#pragma once
#include "engine/core/Component.h"

namespace game {

class AutoPlayer : public engine::ComponentT<AutoPlayer> {
    BEATROLL_COMPONENT(AutoPlayer)
    static inline AutoPlayer* instance = nullptr;
    // The pointer's height on the screen while it steers (the world screen's free band).
    static constexpr float pointerY = 0.55f;
    // Passed obstacles are left behind this far (world units) before the lane changes.
    static constexpr float passMargin = 0.35f;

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
    // Registers the script command `autoplay on|off`.
    static void RegisterCommand();
};

}  // namespace game

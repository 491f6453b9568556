// Runs the home screen at half rate while it stands still: over the still picture of the world
// only the spinning cover moves, and 30 frames a second show it smoothly for half the cost.
// Any input, a list that moves or a live world brings the full rate back at once, and it stays
// for a moment after the last input so that the panels' animations run at full rate too.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class MenuPacing : public engine::ComponentT<MenuPacing> {
    BEATROLL_COMPONENT(MenuPacing)
    static constexpr float idleFps = 30.0f;
    static constexpr float settleSeconds = 1.0f;  // full rate after the last input

    // Whether the home screen stands still now: shown, the world behind it off, nothing moving.
    static bool HomeStill();
    // The rate the window should run at, given that and the seconds since the last input.
    static float CapFor(bool homeStill, float secondsSinceInput);

    void Update() override;
    void OnDisable() override;
    void Reflect(engine::Reflector& r) override;

private:
    bool InputThisFrame();
    glm::vec2 lastMouse{-1.0f};
    float sinceInput = 0.0f;
    bool still = false;
    float cap = 0.0f;  // what it last asked the window for (0: the display's rate)
};

}  // namespace game

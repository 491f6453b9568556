// Reads the held pointer (a finger, the mouse, or the script driver) and feeds its
// horizontal movement per frame to the steering; keys and a gamepad stick steer the same way.
#pragma once
#include <functional>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/core/PointerHold.h"

namespace game {

class TouchDetector : public engine::ComponentT<TouchDetector>, public PointerHold {
    BEATROLL_COMPONENT(TouchDetector)
    // Keys and the stick move like a brisk drag: this many screen widths per second.
    static constexpr float keyDragSpeed = 0.6f;

    static inline bool tap = false;
    static inline glm::vec2 swipeDelta{0.0f};
    glm::vec2 startTouch{0.0f};
    bool editor = false;
    // The run screens' press and release (a tap starts the run); empty until they join.
    static inline std::function<void()> tapped;
    static inline std::function<void()> released;

    static bool Tap() { return tap; }
    bool Held() const override { return tap; }

    void Start() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void SetStartTouch();
    void AllowInput();
    void DeclineInput();
    // One frame of reading: the drag, then keys and stick.
    void Step();
};

}  // namespace game

// Keys and gamepad for every screen: Space/Enter press the default button of what is on screen
// (or hold a finger at the screen's middle: the tap that starts a run), Escape/P the way back.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/ButtonField.h"

namespace game {

// What a key does to a button: Space/Enter, Escape/P, or the arrow keys.
enum class KeyRole { Confirm, Back, Left, Right };

class KeyControl : public engine::ComponentT<KeyControl> {
    BEATROLL_COMPONENT(KeyControl)
    static inline KeyControl* instance = nullptr;
    // The pointer id of the finger Space holds down (the mouse is -1, scripts drive the mouse).
    static constexpr long long keyFinger = -2;

    // Buttons a key presses when that button is on screen and a press at its centre would
    // reach it (so a covered panel's button is not pressed); the first such in the list wins.
    static void Bind(ButtonField* button, KeyRole role);
    static void Clear();
    // Escape/P when no Back button is on screen (pause a run, leave the world screen).
    static inline std::function<void()> back;
    // Space/Enter with no default button on screen: first the tap of the world screen (true:
    // taken; `tapUp` follows when the key is let go), else a finger held at the middle while
    // `fingerWanted` says so (the tutorial, which runs while a finger is down).
    static inline std::function<bool()> tapDown;
    static inline std::function<void()> tapUp;
    static inline std::function<bool()> fingerWanted;
    // Up/Down (-1 / +1) on a list (the songs); Space/Enter first ask it to pick what the
    // arrows point at (false: nothing pointed at, the default button takes the key).
    static inline std::function<void(int)> listStep;
    static inline std::function<bool()> listPick;

    // Before the screens answer this frame's keys, so a key that a screen takes for itself (the
    // calibration's last tap, which brings up Keep) does not press what it brought up.
    int ExecutionOrder() const override { return -100; }
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    // The first reachable button bound to `role`, or null.
    static ButtonField* Target(KeyRole role);
    // On screen, clickable, and a press at its centre would reach it.
    static bool Reachable(ButtonField* button);

private:
    void HoldFinger(bool down);
    bool fingerDown = false;
    bool tapHeld = false;
    int presses = 0;  // keys that pressed a button (state dumps)
};

}  // namespace game

// The run screens' widgets as the screens drive them: their buttons, the blinking tap
// prompts, and the holder that keeps the game's menus on the screens' canvas.
#pragma once
#include <functional>

namespace game {

class ScreenButton {
public:
    virtual ~ScreenButton() = default;
    // Binds the button: a click runs task(index).
    virtual void StartMe(std::function<void(int)> task, int index) = 0;
    virtual bool CanClick() const = 0;
    virtual void SetCanClick(bool on) = 0;
};

class BlinkingText {
public:
    virtual ~BlinkingText() = default;
    virtual void ShowText() = 0;
    virtual void VanishText() = 0;
    virtual bool On() const = 0;
};

class MenuHolder {
public:
    virtual ~MenuHolder() = default;
    virtual void Move(int p) = 0;
    virtual void SetCanvasAsParent() = 0;
};

}  // namespace game

// The game's button: shrinks to 90 % while pressed, grows back on release, and a release that
// still counts as a click plays the click sound and runs the owner's action with its index.
#pragma once
#include <functional>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/PointerEvents.h"
#include "game/core/ScreenWidgets.h"

namespace game {

class ButtonField : public engine::ComponentT<ButtonField>,
                    public engine::IClickable,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerEnterHandler,
                    public engine::IPointerExitHandler,
                    public ScreenButton {
    BEATROLL_COMPONENT(ButtonField)
    static constexpr float pressStep = 10.0f;     // press takes 0.1 s
    static constexpr float releaseStep = -5.0f;   // release takes 0.2 s
    static constexpr float pressedFactor = 0.9f;
    static constexpr float maxWayFactor = 0.0001f;  // of the screen's area in pixels

    glm::vec3 normalScale{1.0f};
    glm::vec3 pressedScale{pressedFactor};
    std::function<void(int)> task;
    int index = 0;
    bool canClick = true;
    bool playClick = true;
    bool isScaling = false;
    float currT = 0.0f;
    float step = 0.0f;
    bool inPress = false;
    bool potentiallyClicked = false;
    bool isScrollable = false;
    float way = 0.0f;
    float maxWay = 0.0f;
    int clicks = 0;  // clicks since start (state dumps)
    // Replaces the audio handler's click sound when set (tests count clicks with it).
    static inline std::function<void()> clickSound;
    // A dialog that must be answered first: while it is switched on, only the buttons inside it
    // take a press.
    static inline engine::Handle<engine::GameObject> modal;

    // Binds the button: a click runs task(index).
    void StartMe(std::function<void(int)> task, int index) override;
    bool CanClick() const override { return canClick; }
    void SetCanClick(bool on) override { canClick = on; }

    // A click from the keyboard or a gamepad: the same sound and action as a tap, with a
    // short press of the button's scale; nothing while it cannot be clicked.
    void Press();

    bool IsClickable() const override { return TakesPress(); }
    bool TakesPress() const { return canClick && !UnderModal(); }
    // Outside the dialog that is up.
    bool UnderModal() const;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

private:
    void Release();
    static void PlayClickSound();
};

}  // namespace game

// A plain engine button: shrinks while pressed and calls its click listeners on a click.
// Game buttons with their own rules implement IClickable and the pointer handlers themselves.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public ComponentT<Button>,
               public IClickable,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
    BEATROLL_COMPONENT(Button)
    bool interactable = true;
    float pressedScale = 0.9f;
    UiEvent<> onClick;
    int clicks = 0;  // clicks since start (shown in state dumps)

    bool IsClickable() const override { return interactable; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void Reflect(Reflector& r) override;

private:
    glm::vec3 restScale{1.0f};
    bool pressed = false;
};

}  // namespace engine

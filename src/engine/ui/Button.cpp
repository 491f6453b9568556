/*
 * Shrinks the transform on press and puts back the saved scale on release, while a click counts
 * and calls the listeners. The pressed flag pairs the two, so a repeated press cannot save an
 * already shrunken scale.
 */
#include "engine/ui/Button.h"

#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace engine {

void Button::OnPointerDown(PointerEventData&) {
    if (!interactable || pressed) return;
    pressed = true;
    restScale = transform()->localScale();
    transform()->SetLocalScale(restScale * glm::vec3(pressedScale, pressedScale, 1.0f));
}

void Button::OnPointerUp(PointerEventData&) {
    if (!pressed) return;
    pressed = false;
    transform()->SetLocalScale(restScale);
}

void Button::OnPointerClick(PointerEventData&) {
    if (!interactable) return;
    ++clicks;
    onClick.Invoke();
}

void Button::Reflect(Reflector& r) {
    r.Field("interactable", interactable);
    r.Field("clicks", clicks);
}

}  // namespace engine

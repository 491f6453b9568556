// A horizontal slider from 0 to 1: pressing or dragging on it sets the value, which moves
// the fill and handle rects and calls the value-changed listeners.
#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Slider : public ComponentT<Slider>, public IPointerDownHandler, public IDragHandler, public IInitializePotentialDragHandler {
    BEATROLL_COMPONENT(Slider)
    Handle<RectTransform> fillRect;    // stretched from the left to the value
    Handle<RectTransform> handleRect;  // anchored at the value
    bool interactable = true;
    UiEvent<float> onValueChanged;

    float value() const { return current; }
    // Clamped to [0, 1]; listeners hear only real changes unless `notify` is false.
    void SetValue(float v, bool notify = true);

    void Start() override { UpdateVisuals(); }
    void OnPointerDown(PointerEventData& e) override { SetFromPointer(e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { e.used = true; }
    void OnDrag(PointerEventData& e) override { SetFromPointer(e); }
    void Reflect(Reflector& r) override;

private:
    void SetFromPointer(const PointerEventData& e);
    void UpdateVisuals();
    float current = 0.0f;
};

}  // namespace engine

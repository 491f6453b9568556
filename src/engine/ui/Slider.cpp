/*
 * Turns a pointer position into a value from 0 to 1 and shows it by moving the anchors of the fill
 * and handle.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/core/Reflect.h"

namespace engine {

void Slider::SetValue(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == current) return;
    current = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(current);
}

void Slider::UpdateVisuals() {
    if (RectTransform* f = fillRect.Get()) f->SetAnchors({0.0f, 0.0f}, {current, 1.0f});
    if (RectTransform* h = handleRect.Get()) h->SetAnchors({current, 0.0f}, {current, 1.0f});
}

void Slider::SetFromPointer(const PointerEventData& e) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!interactable || !rt) return;
    UiRect r = rt->rect();
    float x = rt->ScreenToLocal(e.position).x;
    // A rect without width gives 0 instead of dividing by zero; from -100 to 100, x = 50 gives
    // 0.75.
    SetValue(r.size().x > 0.0f ? (x - r.min.x) / r.size().x : 0.0f);
}

void Slider::Reflect(Reflector& r) { r.Field("value", current); }

}  // namespace engine

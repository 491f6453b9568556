/*
 * Polls the ad service after each frame's updates and mirrors its state onto the panel, the
 * seconds label and the close button, keeping no state of its own.
 */
#include "game/ads/AdPromotion.h"

#include <cmath>
#include <fmt/format.h>

#include "engine/core/Reflect.h"
#include "engine/core/GameObject.h"
#include "game/core/Services.h"

namespace game {

void AdPromotion::Start() {
    if (ButtonField* b = close.Get()) b->StartMe([](int) { Services::Ads().Close(); }, 0);
}

void AdPromotion::LateUpdate() {
    auto& ads = Services::Ads();
    const bool showing = ads.IsShowing();
    // SetActive is called only on a change, not every frame.
    if (engine::GameObject* p = panel.Get(); p && p->activeSelf() != showing) p->SetActive(showing);
    if (!showing) return;
    // Rounded up, so 2.1 seconds left reads 3.
    if (engine::Text* t = remaining.Get()) t->text = fmt::format("{}", static_cast<int>(std::ceil(ads.Remaining())));
    if (ButtonField* b = close.Get(); b && b->gameObject()->activeSelf() != ads.CloseButtonVisible())
        b->gameObject()->SetActive(ads.CloseButtonVisible());
}

void AdPromotion::Reflect(engine::Reflector& r) {
    r.Field("showing", panel && panel->activeSelf());
}

}  // namespace game

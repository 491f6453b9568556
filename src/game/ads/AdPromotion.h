// Draws the simulated network's full-screen promotion while an ad plays: a title, the seconds
// left, and the close button `AdClose` once the reward has been sent.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "game/ui/ButtonField.h"

namespace game {

class AdPromotion : public engine::ComponentT<AdPromotion> {
    BEATROLL_COMPONENT(AdPromotion)
    engine::Handle<engine::GameObject> panel;
    engine::Handle<engine::Text> remaining;
    engine::Handle<ButtonField> close;

    void Start() override;
    void LateUpdate() override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game

// The world screen's free tap band: a press there reports Tapped to the run screens, the
// release Released, so buttons elsewhere never start a run.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class TapArea : public engine::ComponentT<TapArea>, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
    BEATROLL_COMPONENT(TapArea)
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    // The band takes presses only where a run may start: the world screen and its run, and the
    // first launch's tutorial; on the song screen a press goes to what lies beneath.
    void Update() override;
    static bool Live();
};

}  // namespace game

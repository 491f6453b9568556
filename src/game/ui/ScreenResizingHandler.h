// Watches the screen size and calls its handlers, in order, whenever width or height change
// (a rotation, a resized window).
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

namespace game {

class ScreenResizingHandler : public engine::ComponentT<ScreenResizingHandler> {
    BEATROLL_COMPONENT(ScreenResizingHandler)
    engine::UiEvent<> methodsForResizing;
    float initialWidth = 0.0f;
    float initialHeight = 0.0f;

    void Start() override;
    void Update() override;
    void Resize();
};

}  // namespace game

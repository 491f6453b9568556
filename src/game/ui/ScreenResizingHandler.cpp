/*
 * Compares the screen size each frame with the last one seen and runs the handlers on a
 * difference.
 */
#include "game/ui/ScreenResizingHandler.h"

#include "engine/core/Screen.h"

namespace game {

void ScreenResizingHandler::Start() {
    initialWidth = static_cast<float>(engine::Screen::width);
    initialHeight = static_cast<float>(engine::Screen::height);
}

void ScreenResizingHandler::Update() {
    const float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
    if (w == initialWidth && h == initialHeight) return;
    // Stored before Resize, so each change fires once; these fields hold the latest size.
    initialWidth = w;
    initialHeight = h;
    Resize();
}

void ScreenResizingHandler::Resize() { methodsForResizing.Invoke(); }

}  // namespace game

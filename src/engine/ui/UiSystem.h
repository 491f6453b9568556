// The UI's place in the frame: after input it runs the event system, at render it lays out
// every canvas and builds the frame's draw list; also the shared hit test and tree walk.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/UiDrawList.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;

class UiSystem {
public:
    // Joins the frame loop (after Input::Install, before the renderer) and registers `click`.
    static void Install();
    // Builds this frame's draw list from every active canvas, in sorting order.
    static const UiDrawList& BuildDrawList();
    static const UiDrawList& DrawList();
    // Active root canvases, drawn in this order.
    static const std::vector<Canvas*>& Canvases();
    // Every canvas in existence (templates and inactive ones included); canvases add and
    // remove themselves as they are made and freed.
    static void Track(Canvas* canvas);
    static void Untrack(Canvas* canvas);
    // Every graphic that the hit test sees at a screen point, topmost first.
    static void Raycast(glm::vec2 screenPoint, std::vector<Graphic*>& out);
    // The object of the topmost hit graphic, or null.
    static GameObject* RaycastTop(glm::vec2 screenPoint);
    static void Reset();
};

}  // namespace engine

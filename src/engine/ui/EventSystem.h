// Turns touches (the mouse is the first touch) into pointer events on the topmost raycast
// target: down, up, click, enter, exit, and potential drag, begin, drag and end past a threshold.
#pragma once
#include <glm/glm.hpp>

#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class GameObject;

class EventSystem {
public:
    // Pixels a press must move before it becomes a drag.
    static inline float pixelDragThreshold = 10.0f;

    // Reads this frame's touches from Input (the UI system calls it after input).
    static void ProcessInput();
    // One pointer sample; tests and tools may feed pointers directly.
    static void Feed(int pointerId, TouchPhase phase, glm::vec2 pixels);
    // The nearest object at or above `go` with an active, enabled component implementing T.
    template <class T>
    static GameObject* FindHandler(GameObject* go);
    // The data of a pointer that is down, or null.
    static const PointerEventData* Pointer(int pointerId);
    static void Reset();
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
template <class T>
GameObject* EventSystem::FindHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        GameObject* o = t->gameObject();
        if (!o->activeInHierarchy()) continue;
        for (const auto& c : o->Components())
            if (c->enabled() && !c->IsRemoved() && dynamic_cast<T*>(c.get())) return o;
    }
    return nullptr;
}
}  // namespace engine

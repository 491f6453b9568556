// Fades everything below its object together: the alpha of every graphic in the subtree is
// multiplied by the group's (and by that of any group above it) when the UI is drawn. An
// animator's "alpha" on an object without a graphic of its own drives its group. A group that
// does not block raycasts lets presses through its whole subtree to what lies beneath.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public ComponentT<CanvasGroup> {
    BEATROLL_COMPONENT(CanvasGroup)
    float alpha = 1.0f;
    bool blocksRaycasts = true;
};

}  // namespace engine

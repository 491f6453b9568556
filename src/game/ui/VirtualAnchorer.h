// A screen-sized rect inside the scrolled content of the song screen, kept level with the
// content's top: the song screen sizes it to the screen and moves it with the content.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"

namespace game {

class VirtualAnchorer : public engine::ComponentT<VirtualAnchorer> {
    BEATROLL_COMPONENT(VirtualAnchorer)
    engine::Handle<engine::RectTransform> rt;

    void SetSize(glm::vec2 size);
    void SetY(float y);
    glm::vec2 Size() const { return rt ? rt->rectSize() : glm::vec2(0.0f); }
};

}  // namespace game

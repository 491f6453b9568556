// A soft drop shadow under the image or text on the same object: the same shape, offset,
// darker and blurred (the panels' look).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct UiSprite;

class Shadow : public ComponentT<Shadow> {
    BEATROLL_COMPONENT(Shadow)
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.25f};
    glm::vec2 effectDistance{0.0f, -10.0f};  // canvas units
    float blur = 24.0f;                       // canvas units

    void AddFor(const UiSprite& sprite, const UiPlacement& p, float alpha, UiDrawList& list, int clip) const;
};

}  // namespace engine

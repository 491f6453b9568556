// A texture drawn in a rect (a screenshot of the world, a cover), with a uv rectangle.
#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public GraphicT<RawImage> {
    BEATROLL_COMPONENT(RawImage)
    uint32_t texture = 0;  // renderer texture id; 0 draws plain colour
    glm::vec2 uvMin{0.0f}, uvMax{1.0f};

    void Populate(UiDrawList& list, int clip) override;
};

}  // namespace engine

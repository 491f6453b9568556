// The base of everything the UI draws (images, texts, particles): colour, raycast target flag,
// and the quads it adds to the frame's draw list.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    // Whether the event system's hit test sees this graphic.
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    // Adds this graphic's quads; `clip` is the index of the clip rect in force (-1: none).
    virtual void Populate(UiDrawList& list, int clip) = 0;
    // Whether a screen point hits the graphic (its rect by default).
    virtual bool HitTest(glm::vec2 screenPoint) const;
    void Reflect(Reflector& r) override;
};

template <class T>
class GraphicT : public Graphic {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// Screen placement of a local rect of `rt`: axis-aligned min/max around the rotated centre.
struct UiPlacement {
    glm::vec2 min{0.0f}, max{0.0f};
    float rotation = 0.0f;  // radians
    float scale = 1.0f;     // pixels per local unit (x)
};
UiPlacement PlaceRect(const RectTransform& rt, const UiRect& local);

}  // namespace engine

/*
 * Appends one textured quad over the object's whole rect, tinted by the colour; without a
 * RectTransform or with zero alpha it adds nothing.
 */
#include "engine/ui/RawImage.h"

namespace engine {

void RawImage::Populate(UiDrawList& list, int clip) {
    RectTransform* rt = rectTransform();
    if (!rt || color.a <= 0.0f) return;
    UiPlacement p = PlaceRect(*rt, rt->rect());
    UiQuad q;
    q.min = p.min;
    q.max = p.max;
    q.rotation = p.rotation;
    q.uvMin = uvMin;
    q.uvMax = uvMax;
    q.color = color;
    q.shape = UiShape::Texture;
    q.texture = texture;
    q.clip = clip;
    list.quads.push_back(q);
}

}  // namespace engine

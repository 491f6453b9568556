/*
 * Draws a sprite as one quad. Populate trims the rect by the fill amount, places it on screen,
 * hands that placement to an enabled Shadow and then appends its own quad, which SpriteQuad builds
 * by matching the sprite's shape to a quad shape and its parameters.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Font.h"
#include "engine/ui/Shadow.h"

namespace engine {

UiQuad SpriteQuad(const UiSprite& sprite, const UiPlacement& p, glm::vec4 color, int clip) {
    UiQuad q;
    q.min = p.min;
    q.max = p.max;
    q.color = color;
    q.rotation = p.rotation;
    q.clip = clip;
    switch (sprite.shape) {
        case SpriteShape::RoundedRect:
            q.shape = UiShape::RoundedRect;
            // Capped at half the shorter side: radius 20 at scale 2 on a 100 by 60 box gives
            // min(40, 30) = 30.
            q.params.x = std::min(sprite.cornerRadius * p.scale, 0.5f * std::min(p.max.x - p.min.x, p.max.y - p.min.y));
            break;
        case SpriteShape::Circle: q.shape = UiShape::Circle; break;
        case SpriteShape::Ring:
            q.shape = UiShape::Ring;
            q.params.x = sprite.thickness * p.scale;
            break;
        case SpriteShape::Icon: {
            const IconInfo& icon = UiAtlas::Get().Icon(sprite.icon);
            glm::vec2 c = (p.min + p.max) * 0.5f;
            glm::vec2 half = (p.max - p.min) * 0.5f;
            // Sized from the shorter side so a wide rect doesn't stretch the icon, then grown by
            // the padding: halves 50 and 30 with padding 0.1 give 36.
            float s = std::min(half.x, half.y) * (1.0f + 2.0f * icon.padding);
            q.min = c - glm::vec2(s);
            q.max = c + glm::vec2(s);
            q.uvMin = icon.uvMin;
            q.uvMax = icon.uvMax;
            q.shape = UiShape::Glyph;
            q.params.x = static_cast<float>(sprite.icon);
            break;
        }
    }
    return q;
}

void Image::Populate(UiDrawList& list, int clip) {
    RectTransform* rt = rectTransform();
    if (!rt || color.a <= 0.0f) return;
    float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    UiRect local = rt->rect();
    if (fillMethod == FillMethod::Horizontal && fill < 1.0f) local.max.x = local.min.x + local.size().x * fill;
    UiPlacement p = PlaceRect(*rt, local);
    // Runs before the push below, so whatever it appends comes ahead of the image's own quad.
    if (auto* shadow = gameObject()->GetComponent<Shadow>(); shadow && shadow->enabled()) shadow->AddFor(sprite, p, color.a, list, clip);
    UiQuad q = SpriteQuad(sprite, p, color, clip);
    if (fillMethod == FillMethod::Radial) q.fill = fill;
    list.quads.push_back(q);
}

void Image::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r.Field("fillAmount", fillAmount);
}

}  // namespace engine

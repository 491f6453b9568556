/*
 * Queues a tinted copy of a sprite's quad, with offset and blur scaled by the placement and
 * opacity multiplied by the caller's alpha.
 */
#include "engine/ui/Shadow.h"

#include "engine/ui/Image.h"

namespace engine {

void Shadow::AddFor(const UiSprite& sprite, const UiPlacement& p, float alpha, UiDrawList& list, int clip) const {
    UiPlacement s = p;
    glm::vec2 d = effectDistance * p.scale;
    s.min += d;
    s.max += d;
    UiQuad q = SpriteQuad(sprite, s, {effectColor.r, effectColor.g, effectColor.b, effectColor.a * alpha}, clip);
    q.softness = blur * p.scale;
    list.quads.push_back(q);
}

}  // namespace engine

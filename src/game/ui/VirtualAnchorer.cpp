/*
 * Writes through the rt handle and does nothing while it is empty; SetY keeps x and zeroes z.
 */
#include "game/ui/VirtualAnchorer.h"

namespace game {

void VirtualAnchorer::SetSize(glm::vec2 size) {
    if (engine::RectTransform* r = rt.Get()) r->SetSizeDelta(size);
}

void VirtualAnchorer::SetY(float y) {
    if (engine::RectTransform* r = rt.Get()) r->SetLocalPosition({r->localPosition().x, y, 0.0f});
}

}  // namespace game

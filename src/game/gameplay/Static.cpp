/*
 * Stands a block a quarter of the road's width to one side of the centre line, the side being
 * drawn in StartMe. The sign is kept in arrivalSide, from which BlockedSpan rebuilds the centre.
 */
#include "game/gameplay/Static.h"

#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/track/RoadCreator.h"

namespace game {

void Static::StartMe() {
    engine::Transform* t = transform();
    t->Rotate(glm::vec3(0.0f, 90.0f, 0.0f), engine::Space::Self);
    t->SetLocalScale(t->localScale() * (Mess::scale * 0.0035f));
    const float z = engine::Random::Range(0, 2) == 1 ? -0.25f * RoadCreator::roadWidth : 0.25f * RoadCreator::roadWidth;
    arrivalSide = z > 0.0f ? 1 : -1;
    // The scale is set before this, as the division by it cancels TransformPoint's own scaling: on
    // a road 4 wide the block stands at 1 or -1.
    t->SetPosition(t->TransformPoint({0.0f, originalSize.y * 0.5f, z / t->localScale().z}));
}

Obstacle::Span Static::BlockedSpan(float) const {
    const float centre = static_cast<float>(arrivalSide) * 0.25f * RoadCreator::roadWidth;
    const float half = originalSize.z * 0.5f * transform()->localScale().z;
    return {centre - half, centre + half};
}

void Static::Reflect(engine::Reflector& r) { r.Field("originalSize", originalSize); }

}  // namespace game

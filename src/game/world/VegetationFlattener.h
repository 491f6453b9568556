// Clears plants out of the way: any object tagged "Vegetation" that touches this object's
// collider is destroyed.
#pragma once
#include "engine/core/Component.h"

namespace game {

class VegetationFlattener : public engine::ComponentT<VegetationFlattener> {
    BEATROLL_COMPONENT(VegetationFlattener)
    static constexpr const char* kVegetationTag = "Vegetation";
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game

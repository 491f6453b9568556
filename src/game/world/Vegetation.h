// On every placed plant: varies its size a little when it starts (1 to 1.2 times), so that
// copies of one template do not look stamped.
#pragma once
#include "engine/core/Component.h"

namespace game {

class Vegetation : public engine::ComponentT<Vegetation> {
    BEATROLL_COMPONENT(Vegetation)
    void Start() override;
};

}  // namespace game

// On every placed plant: varies its size a little when it starts (1 to 1.2 times), so that
// copies of one template do not look stamped.
#pragma once
#include "engine/core/Component.h"

namespace game {

class Vegetation : public engine::ComponentT<Vegetation> {
    BEATROLL_COMPONENT(Vegetation)
    // The most a plant grows when it starts.
    static constexpr float kMostGrowth = 1.2f;
    // Set once its growth is applied; until then its size may still rise by kMostGrowth.
    bool grown = false;
    void Start() override;
};

}  // namespace game

// Makes the plant templates of a world (a procedural mesh, an instanced vertex-colour
// material, a box collider, the "Vegetation" tag) and points its vegetation tables at them.
#pragma once
#include "game/data/Data.h"

namespace game {

class PlantTemplates {
public:
    static constexpr const char* kTag = "Vegetation";
    // The x turn every plant template stands at (its mesh is z-up).
    static constexpr float kTemplateTilt = -90.0f;

    // Creates one template per plant of the world in the template store and fills every
    // PlantRef of its vegetation tables. Call once per loaded world.
    static void Build(Data& world);
};

}  // namespace game

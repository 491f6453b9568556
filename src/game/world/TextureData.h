// How one world's terrain and sky look: the terrain material (colour bands by height), the
// sky and fog colour, and the length of the fog's fade.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Material.h"

namespace game {

struct TextureData {
    std::shared_ptr<engine::Material> terrainMaterial;
    glm::vec3 skyColor{0.6f, 0.8f, 1.0f};
    float fogFadeIn = 0.0f;  // the fog starts at fogEnd − 20 × fogFadeIn
};

}  // namespace game

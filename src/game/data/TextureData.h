// How one world's terrain and sky look: the terrain material (colour bands by height), the
// sky and fog colour, the length of the fog's fade, and the paint of its road and obstacles.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Material.h"

namespace game {

struct TextureData {
    std::shared_ptr<engine::Material> terrainMaterial;
    glm::vec3 skyColor{0.6f, 0.8f, 1.0f};
    float fogFadeIn = 0.0f;  // the fog starts at fogEnd − 20 × fogFadeIn
    // The road's driving surface, its raised rim, and the one warning colour of every
    // obstacle; a world without them gets the light road with the orange rim and red obstacles.
    glm::vec3 roadColor{248.0f / 255.0f, 249.0f / 255.0f, 252.0f / 255.0f};
    glm::vec3 rimColor{1.0f, 112.0f / 255.0f, 67.0f / 255.0f};
    glm::vec3 obstacleColor{0.84f, 0.1f, 0.2f};

    // Least distance (RGB, 0–1 per channel) between the obstacles' colour and the road's or
    // the rim's: closer, an obstacle melts into the road seen from behind the ball.
    static constexpr float kMinObstacleContrast = 0.3f;
};

}  // namespace game

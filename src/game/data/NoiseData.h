// The height-field parameters of one world: feature size, layers and their falloff, and a
// shift of the sampling position. Read-only at run time.
#pragma once
#include <glm/glm.hpp>

namespace game {

struct NoiseData {
    float noiseScale = 50.0f;   // feature size in mesh units
    int octaves = 5;            // noise layers
    float persistance = 0.45f;  // amplitude factor from one layer to the next
    float lacunarity = 1.9f;    // frequency factor from one layer to the next
    glm::vec2 offset{0.0f};     // added to every chunk centre before sampling

    // What an edit of the record stores: lacunarity at least 1, octaves at least 0.
    void OnValidate();
};

}  // namespace game

// The current world's height field: layers of 2D Perlin noise with per-layer offsets drawn
// from one seed, normalised to [0, 1]-like heights and optionally cut into terraces.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "game/world/Grid.h"

namespace game {

class Noise {
public:
    // Parameters, written by the map generator before Initialize.
    static inline int mapWidth = 0;
    static inline int mapHeight = 0;
    static inline float scale = 50.0f;
    static inline int octaves = 5;
    static inline float persistance = 0.45f;
    static inline float lacunarity = 1.9f;
    static inline float terraceHeight = 0.0f;

    // Drawn and derived by Initialize.
    static inline int seed = 0;
    static inline float halfWidth = 0.0f;
    static inline float halfHeight = 0.0f;
    static inline float maxPossibleHeight = 0.0f;
    static inline std::vector<glm::vec2> octaveOffsets;

    // Draws a seed in [0, 1000) from the engine's generator, then the layer offsets from it.
    static void Initialize();
    // The same with a given seed (tests and benchmarks pin the terrain with it).
    static void InitializeWithSeed(int chosenSeed);

    // Normalised heights of the map centred on `offset`, [mapWidth, mapHeight].
    static Grid<float> GenerateNoiseMap(glm::vec2 offset);
    // The same into a grid the caller keeps (sized here once, reused afterwards).
    static void GenerateNoiseMap(glm::vec2 offset, Grid<float>& out);
    // The raw layered sum at offset + the sample's offset inside the chunk.
    static float UnnormalizedPos(glm::vec2 offset, glm::vec2 internalChunkOffset);
    static float HeightAtPos(glm::vec2 offset);
    // Raw sum → normalised (and terraced) height.
    static float Normalize(float rawSum);
};

}  // namespace game

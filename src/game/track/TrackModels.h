// Procedural models of the track: the pillar (18 units tall, standing on its origin along
// y), the reference road piece (centred, x across, y up, z along, raised rim) and its texture.
#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/Bitmap.h"

namespace engine {
class Mesh;
}

namespace game {

struct TrackModels {
    static constexpr float pillarHeight = 18.0f;
    // Reference piece: 2 wide, 1 high, 1 long; the rim stands above the driving surface.
    static constexpr float pieceWidth = 2.0f;
    static constexpr float pieceHeight = 1.0f;
    static constexpr float pieceLength = 1.0f;
    static constexpr float rimWidth = 0.12f;     // each side, reference units
    static constexpr float surfaceDrop = 0.15f;  // driving surface below the rim top
    // Where the texture keeps the rim's colour (u beyond this); the surface uses u below.
    static constexpr float rimU = 0.9f;
    static constexpr float surfaceMaxU = 0.8f;

    // An octagonal column with a wider head plate, flat shaded.
    static std::shared_ptr<engine::Mesh> Pillar();
    // One uv per vertex; faces have their own vertices so the road looks crisp.
    static std::shared_ptr<engine::Mesh> RoadPiece();
    // Light road with chevrons pointing ahead (one per piece, so the speed shows) and a
    // coloured strip for the rim. `rim` is 0–255 RGB.
    static engine::Bitmap RoadTexture(int size, const unsigned char rim[3]);
    // The same in a world's paint: the surface colour (its chevrons a cooler shade of it)
    // and the rim's, each 0–1 RGB.
    static engine::Bitmap RoadTexture(int size, glm::vec3 surface, glm::vec3 rim);
};

}  // namespace game

// How a mesh's surface looks: colour, vertex colours, texture, lit or unlit, and the
// terrain's look of colour bands by height. Shared by renderers through std::shared_ptr.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// Terrain colours by world height: band i starts at `startHeights[i]` (a fraction of the
// range minHeight..maxHeight) and fades in from the band below over `blends[i]`.
struct HeightBands {
    static constexpr int kMaxBands = 8;
    std::vector<glm::vec3> colors;    // one per band, lowest first
    std::vector<float> startHeights;  // fractions in [0, 1], ascending
    std::vector<float> blends;        // fractions; 0 is a hard edge
    float minHeight = 0.0f;           // world height of fraction 0
    float maxHeight = 1.0f;           // world height of fraction 1
};

struct Material {
    std::string name;
    glm::vec4 color{1.0f};         // multiplies everything else
    bool useVertexColor = false;   // multiply by the mesh's vertex colours
    std::shared_ptr<Texture> texture;  // multiplies the colour by uv; none = white
    glm::vec2 textureScale{1.0f};
    bool lit = true;               // sun and ambient light; unlit shows the colour as it is
    float glossiness = 0.0f;       // 0 = matte, up to 1 = a tight bright highlight (the ball)
    float specular = 0.0f;         // strength of the highlight
    bool fog = true;               // fades into the fog colour with distance
    bool transparent = false;      // alpha-blended after the opaque meshes, far to near
    bool doubleSided = false;
    bool enableInstancing = true;  // copies of one mesh with this material share one draw
    bool heightBanded = false;     // colour from `bands` by world height instead of `color`
    HeightBands bands;
    int renderQueue = 0;           // lower draws first within opaque or transparent
    bool detail = false;           // small scenery: drawn only as far as the quality's detail reach

    static std::shared_ptr<Material> Create(std::string materialName = {}) {
        auto m = std::make_shared<Material>();
        m->name = std::move(materialName);
        return m;
    }
};

}  // namespace engine

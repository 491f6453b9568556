// What the UI hands the renderer each frame: screen-space quads drawn in order on top of the
// world, each a signed-distance shape, a glyph from the font atlas, or a texture. Plain data.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

enum class UiShape : uint8_t {
    RoundedRect,  // params.x = corner radius in pixels
    Circle,
    Ring,         // params.x = ring thickness in pixels
    Glyph,        // uvMin/uvMax address the glyph atlas (single-channel distance field)
    Texture,      // uvMin/uvMax address `texture`
    Icon,         // params.x = icon index in the icon set drawn by the UI shader
};

// The icons the UI toolkit bakes into the glyph atlas as distance fields (drawn as Glyph quads).
enum class UiIcon : uint8_t {
    Coin, Gem, AdVideo, Play, Pause, Home, Restart, ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
    Gear, Lock, Tick, Close, Star, Count
};

struct UiQuad {
    glm::vec2 min{0.0f};  // pixels, bottom-left origin
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{1.0f};
    glm::vec4 color{1.0f};    // straight (not premultiplied) alpha
    glm::vec4 params{0.0f};   // shape parameters, see UiShape
    float softness = 1.0f;    // edge blur in pixels (shadows use large values)
    float fill = 1.0f;        // radial/horizontal fill amount in [0, 1]
    float rotation = 0.0f;    // radians about the quad's centre
    UiShape shape = UiShape::RoundedRect;
    uint32_t texture = 0;     // renderer texture id for UiShape::Texture; 0 = white
    int clip = -1;            // index into UiDrawList::clips, -1 = unclipped
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    std::vector<glm::vec4> clips;  // (min.x, min.y, max.x, max.y) in pixels; masks and scroll views
    // Glyph atlas (single channel, row 0 at the bottom), re-uploaded when `atlasVersion` changes.
    const std::vector<uint8_t>* atlasPixels = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    uint32_t atlasVersion = 0;
    // Atlas texels from a shape's edge (value 0.5) to value 0 outside or 1 inside.
    float atlasDistanceRange = 8.0f;
    bool dimAndBlurWorld = false;  // panels over a dimmed, blurred world
    float dimAmount = 0.0f;

    void Clear() {
        quads.clear();
        clips.clear();
        dimAndBlurWorld = false;
        dimAmount = 0.0f;
    }
};

}  // namespace engine

// How much the renderer draws: multisampling, the scale of the 3D picture against the screen
// (the UI is always drawn at full size) and how far detail meshes (small scenery) are drawn.
// Three levels, and the level a renderer starts at by its name (software renderers start low).
#pragma once
#include <string_view>

namespace engine {

enum class QualityLevel { Low, Medium, High };

struct RenderQuality {
    static constexpr float minScale = 0.5f;
    static constexpr float minDetailReach = 0.25f;

    int msaaSamples = 4;      // 1 switches multisampling off; the driver's maximum bounds it
    float renderScale = 1.0f;  // of the screen's width and height, minScale … 1
    // Materials marked `detail` are drawn up to this fraction of the fog's end (the camera's far
    // plane without fog); 1 draws them all the way.
    float detailReach = 1.0f;

    // The level's settings; High is the full picture.
    static RenderQuality Of(QualityLevel level);
    // Mesa's CPU rasterisers (llvmpipe, softpipe, swrast) and other software renderers.
    static bool IsSoftwareRenderer(std::string_view glRenderer);
    // The level a renderer of this name starts at before any frame was measured.
    static QualityLevel StartLevel(std::string_view glRenderer);
    // Samples 1, 2 or 4 (others to the nearest below), scale and reach into their ranges; NaN
    // takes the full value.
    RenderQuality Clamped() const;

    bool operator==(const RenderQuality&) const = default;
};

}  // namespace engine

// Colour statistics of rectangular regions of a screenshot, for checks that a picture shows
// the ball, the HUD numbers or a panel where the game's own state says they stand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace window_check {

// RGB pixels, top row first (as PNG files and window systems count).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width × height × 3

    bool Load(const std::string& path, std::string& error);
    void Resize(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    void Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Pixels from the top left; a region is clipped to the picture when it is measured.
struct Region {
    int x = 0, y = 0, w = 0, h = 0;
    Region Clipped(const Picture& p) const;
    Region Grown(int margin) const { return {x - margin, y - margin, w + 2 * margin, h + 2 * margin}; }
    bool Empty() const { return w <= 0 || h <= 0; }
};

struct RegionStats {
    int pixels = 0;
    float mean[3] = {0, 0, 0};  // mean colour, 0 … 255
    float luma = 0.0f;          // mean luminance
    float lumaSpread = 0.0f;    // standard deviation of the luminance
    float edgeShare = 0.0f;     // share of pixels whose luminance steps by more than edgeStep to a neighbour
    float brightShare = 0.0f;   // share of pixels brighter than brightLuma
    float inkShare = 0.0f;      // share of pixels farther than inkDistance from the median colour
    static constexpr float edgeStep = 40.0f;
    static constexpr float brightLuma = 225.0f;
    static constexpr float inkDistance = 48.0f;
};

RegionStats Measure(const Picture& picture, Region region);

// Mean colour distance (Euclidean, 0 … 441) between two means.
float ColourDistance(const RegionStats& a, const RegionStats& b);

// The frame around `inner` that is `margin` pixels wide, measured without `inner` itself.
RegionStats MeasureRing(const Picture& picture, Region inner, int margin);

// Mean per-pixel colour distance between two pictures of one size over a region; −1 when
// the sizes differ.
float MeanDifference(const Picture& a, const Picture& b, Region region);

}  // namespace window_check

/*
 * Turns the pixels of a picture's rectangle into brightness, edge and ink figures, and compares
 * pictures or regions by colour distance. Pictures come from a PNG file or from Resize and Fill.
 * Measure and MeasureRing both run through Accumulate, which clips the region and can leave a hole
 * out. The stb_image implementation is compiled here, so no other source linked into the same
 * program may define it again.
 */
#include "window/ShotRegions.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace window_check {
namespace {

// The weights add up to 1, so the result stays in 0 … 255 like the channels.
float Luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

float Distance(const uint8_t* a, const uint8_t* b) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) d += (float(a[c]) - float(b[c])) * (float(a[c]) - float(b[c]));
    return std::sqrt(d);
}

// The right and bottom borders are exclusive, so a region of zero size contains no pixel; Measure
// passes one as the hole to leave nothing out.
bool Inside(Region r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// Sums over the pixels of `outer` that are not in `hole`.
RegionStats Accumulate(const Picture& picture, Region outer, Region hole) {
    RegionStats s;
    Region r = outer.Clipped(picture);
    if (r.Empty()) return s;
    double sum[3] = {0, 0, 0}, luma = 0, luma2 = 0;
    int edges = 0, bright = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (Inside(hole, x, y)) continue;
            const uint8_t* p = picture.At(x, y);
            const float l = Luma(p);
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            luma += l;
            luma2 += double(l) * l;
            if (l > RegionStats::brightLuma) ++bright;
            // Steps to the right and downward neighbours inside the region.
            bool edge = false;
            // Looking only right and down compares each pair of neighbours once, and a pixel with
            // steps both ways still counts once. A bright stroke two pixels wide marks two pixels
            // per row: the one left of it and its own last.
            if (x + 1 < r.x + r.w && std::fabs(Luma(picture.At(x + 1, y)) - l) > RegionStats::edgeStep) edge = true;
            if (y + 1 < r.y + r.h && std::fabs(Luma(picture.At(x, y + 1)) - l) > RegionStats::edgeStep) edge = true;
            if (edge) ++edges;
            ++s.pixels;
        }
    if (s.pixels == 0) return s;
    const double n = s.pixels;
    for (int c = 0; c < 3; ++c) s.mean[c] = float(sum[c] / n);
    s.luma = float(luma / n);
    // Variance as the mean of squares less the squared mean: lumas 100 and 200 give 25000 - 22500
    // = 2500, a spread of 50. Rounding can push a flat region slightly below zero, where the root
    // would be NaN.
    s.lumaSpread = float(std::sqrt(std::max(0.0, luma2 / n - (luma / n) * (luma / n))));
    s.edgeShare = float(edges / n);
    s.brightShare = float(bright / n);
    // The median colour stands for the background (glyphs and strokes cover less than half);
    // what differs from it clearly is ink.
    uint8_t median[3];
    std::vector<uint8_t> channel;
    channel.reserve(static_cast<size_t>(s.pixels));
    for (int c = 0; c < 3; ++c) {
        channel.clear();
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (!Inside(hole, x, y)) channel.push_back(picture.At(x, y)[c]);
        // Each channel is ordered on its own, so the median may be a colour no pixel has. With an
        // even count the upper middle value is taken, index 24 of 48.
        std::nth_element(channel.begin(), channel.begin() + long(channel.size() / 2), channel.end());
        median[c] = channel[channel.size() / 2];
    }
    int ink = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (!Inside(hole, x, y) && Distance(picture.At(x, y), median) > RegionStats::inkDistance) ++ink;
    s.inkShare = float(ink / n);
    return s;
}

}  // namespace

bool Picture::Load(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for three channels whatever the file holds, which the copy of w * h *
    // 3 bytes depends on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!data) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read");
        return false;
    }
    width = w;
    height = h;
    rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
    stbi_image_free(data);
    return true;
}

void Picture::Resize(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    width = w;
    height = h;
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    // Fill clips against width and height and writes into rgb, so all three must be set first.
    Fill(0, 0, w, h, r, g, b);
}

void Picture::Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Region c = Region{x, y, w, h}.Clipped(*this);
    for (int j = c.y; j < c.y + c.h; ++j)
        for (int i = c.x; i < c.x + c.w; ++i) {
            uint8_t* p = &rgb[(static_cast<size_t>(j) * width + i) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

Region Region::Clipped(const Picture& p) const {
    // Clamping both corners, not the size, cuts off what hangs outside: {-5, -5, 10, 10} becomes
    // {0, 0, 5, 5}. A region wholly outside ends with both corners on the border and so is empty.
    const int x0 = std::clamp(x, 0, p.width), y0 = std::clamp(y, 0, p.height);
    const int x1 = std::clamp(x + w, 0, p.width), y1 = std::clamp(y + h, 0, p.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

RegionStats Measure(const Picture& picture, Region region) { return Accumulate(picture, region, Region{}); }

RegionStats MeasureRing(const Picture& picture, Region inner, int margin) {
    return Accumulate(picture, inner.Grown(margin), inner);
}

float ColourDistance(const RegionStats& a, const RegionStats& b) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) d += (a.mean[c] - b.mean[c]) * (a.mean[c] - b.mean[c]);
    return std::sqrt(d);
}

float MeanDifference(const Picture& a, const Picture& b, Region region) {
    // A real distance is never negative, so callers can tell this result by its sign. Equal sizes
    // also let one clipped region serve both pictures.
    if (a.width != b.width || a.height != b.height) return -1.0f;
    Region r = region.Clipped(a);
    if (r.Empty()) return 0.0f;
    double sum = 0.0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) sum += Distance(a.At(x, y), b.At(x, y));
    return float(sum / (double(r.w) * r.h));
}

}  // namespace window_check

/*
 * Maps the three quality levels to settings, picks the first level from the GL renderer's name and
 * forces settings into range.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

RenderQuality RenderQuality::Of(QualityLevel level) {
    switch (level) {
    case QualityLevel::Low: return {.msaaSamples = 1, .renderScale = 0.5f, .detailReach = 0.45f};
    case QualityLevel::Medium: return {.msaaSamples = 2, .renderScale = 0.75f, .detailReach = 0.7f};
    case QualityLevel::High: break;
    }
    // High is the struct's member defaults.
    return {};
}

bool RenderQuality::IsSoftwareRenderer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // tolower needs an unsigned value; a plain char may be negative.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> names = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

QualityLevel RenderQuality::StartLevel(std::string_view glRenderer) {
    return IsSoftwareRenderer(glRenderer) ? QualityLevel::Low : QualityLevel::High;
}

RenderQuality RenderQuality::Clamped() const {
    RenderQuality q = *this;
    // Rounds down: 3 gives 2, 8 gives 4, 0 gives 1.
    q.msaaSamples = msaaSamples >= 4 ? 4 : msaaSamples >= 2 ? 2 : 1;
    // Clamp lets NaN through, as its comparisons are false, so NaN is caught first.
    q.renderScale = std::isnan(renderScale) ? 1.0f : std::clamp(renderScale, minScale, 1.0f);
    q.detailReach = std::isnan(detailReach) ? 1.0f : std::clamp(detailReach, minDetailReach, 1.0f);
    return q;
}

}  // namespace engine

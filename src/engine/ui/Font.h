// The UI's one texture atlas: the game font's glyphs and the icon set as single-channel distance
// fields, so that text and icons stay crisp at any size; glyphs the font lacks come from a fallback font.
#pragma once
#include <cstdint>
#include <memory>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/UiDrawList.h"

namespace engine {

struct GlyphInfo {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // atlas coordinates, v up
    glm::vec2 offset{0.0f};              // bottom-left of the bitmap from the pen on the baseline, bake pixels
    glm::vec2 size{0.0f};                // bitmap size, bake pixels
    float advance = 0.0f;                // bake pixels
    bool present = false;
};

struct IconInfo {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    float padding = 0.0f;  // share of the icon's size that the cell's margin adds on each side
};

class UiAtlas {
public:
    static constexpr int atlasSize = 1024;
    static constexpr float bakeSize = 40.0f;     // glyph pixel height the atlas is baked at
    static constexpr int iconCell = 96;          // icon body in atlas pixels
    static constexpr float distanceRange = 8.0f; // atlas pixels from the edge to 0 or 1

    static constexpr size_t maxExtraGlyphs = 4096;  // glyphs added after the first bake

    // Baked on first use (fontconfig look-up, rasterising, packing).
    static UiAtlas& Get();

    // Latin-1 glyphs are baked at once; any other is added on first use, from the game font or,
    // when it lacks the glyph, from an installed font that has it. Missing ones give "?".
    const GlyphInfo& Glyph(uint32_t codepoint) const;
    float Kerning(uint32_t a, uint32_t b) const;  // bake pixels
    const IconInfo& Icon(UiIcon icon) const { return icons[static_cast<size_t>(icon)]; }
    float ascent() const { return asc; }    // bake pixels above the baseline
    float descent() const { return desc; }  // bake pixels below (negative)
    float lineHeight() const { return asc - desc + gap; }
    const std::string& fontPath() const { return path; }
    bool hasFont() const { return fontLoaded; }

    const std::vector<uint8_t>& Pixels() const { return pixels; }
    int Width() const { return atlasSize; }
    int Height() const { return atlasSize; }
    uint32_t Version() const { return version; }

    // The file a glyph outside the game font was drawn from; empty when none was.
    std::string FallbackPath(uint32_t codepoint) const;

private:
    UiAtlas();
    void Bake();
    GlyphInfo AddGlyph(uint32_t codepoint) const;

    mutable std::vector<uint8_t> pixels;
    std::vector<GlyphInfo> glyphs;  // indexed by codepoint below glyphLimit
    std::vector<IconInfo> icons;
    GlyphInfo missing;
    std::string path;
    float asc = 32.0f, desc = -8.0f, gap = 0.0f;
    float fontScale = 1.0f;
    bool fontLoaded = false;
    mutable uint32_t version = 1;
    struct FontInfoBox;
    std::shared_ptr<FontInfoBox> info;
};

// The signed distance of an icon's shape at p, in units where the icon spans [-1, 1]; negative inside.
float IconDistance(UiIcon icon, glm::vec2 p);

}  // namespace engine

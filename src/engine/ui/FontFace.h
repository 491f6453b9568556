// One font file opened with FreeType for the UI atlas: checked on opening (any installed file may
// be damaged), then asked for glyph coverage, metrics, pair kerning and distance-field bitmaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontKerning;

class FontFace {
public:
    static constexpr size_t maxFileBytes = size_t{64} << 20;  // larger files are refused unread
    static constexpr int maxOutlinePoints = 8192;             // a glyph with more is treated as missing
    static constexpr size_t maxSegments = 8192;               // line pieces of a flattened outline, likewise

    // A glyph's single-channel distance field; row 0 is the top. xoff, yoff place the top-left
    // pixel from the pen on the baseline (y down), as bake pixels.
    struct Sdf {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        float advance = 0.0f;
        std::vector<uint8_t> data;
    };

    // Null with the reason in *why when the bytes are no usable scalable font with a Unicode map
    // and drawable basic glyphs.
    static std::unique_ptr<FontFace> FromBytes(std::vector<uint8_t> bytes, std::string* why = nullptr);
    // Regular files only, at most maxFileBytes.
    static std::unique_ptr<FontFace> FromFile(const std::string& path, std::string* why = nullptr);
    // The first of the files that opens; *chosen names it (empty when none did).
    static std::unique_ptr<FontFace> FirstUsable(const std::vector<std::string>& paths, std::string* chosen = nullptr);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool HasGlyph(uint32_t codepoint) const;
    // The scale from font units to pixels that makes ascender to descender `pixels` tall.
    float ScaleForHeight(float pixels) const;
    float ascent() const { return asc; }   // font units above the baseline
    float descent() const { return desc; } // font units below (negative)
    float lineGap() const { return gap; }
    // The pair's advance adjustment in font units; 0 when either glyph is missing.
    float Kerning(uint32_t a, uint32_t b) const;
    // False when the font lacks the glyph or cannot draw it; a blank glyph gives an empty bitmap.
    // `padding` pixels of field surround the outline (at most `spread`).
    bool RenderSdf(uint32_t codepoint, float scale, int padding, Sdf& out);

    static constexpr int spread = 8;  // pixels from the edge to 0 or 255 in the field (padding at most this)

private:
    FontFace() = default;
    bool Open(std::vector<uint8_t> bytes, std::string& why);
    bool Drawable(unsigned glyphIndex);

    struct Library;
    std::unique_ptr<Library> ft;
    std::vector<uint8_t> bytes;
    std::unique_ptr<FontKerning> kerning;
    float asc = 0.0f, desc = 0.0f, gap = 0.0f, unitsPerEm = 1.0f;
};

}  // namespace engine

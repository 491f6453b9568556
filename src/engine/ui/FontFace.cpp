#include "engine/ui/FontFace.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include "engine/ui/FontKerning.h"

namespace engine {

// FreeType's library and face; each font has its own library, so fonts never share state.
struct FontFace::Library {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

namespace {
// Glyphs a usable UI font must draw (one of them is enough: a font for another script may lack Latin).
constexpr uint32_t probeGlyphs[] = {'A', 'a', '0', '?', 0x266B, 0x4E00};
constexpr FT_Int32 loadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
}  // namespace

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::FromBytes(std::vector<uint8_t> data, std::string* why) {
    std::unique_ptr<FontFace> f(new FontFace());
    std::string reason;
    if (f->Open(std::move(data), reason)) return f;
    if (why) *why = reason;
    return nullptr;
}

std::unique_ptr<FontFace> FontFace::FromFile(const std::string& path, std::string* why) {
    std::error_code ec;
    // A FIFO or device named as a font would block or never end: only regular files are read.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (why) *why = "not a regular file";
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > maxFileBytes) {
        if (why) *why = ec ? "cannot read its size" : size == 0 ? "empty" : "too large";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(data.size())) {
        if (why) *why = "cannot be read";
        return nullptr;
    }
    return FromBytes(std::move(data), why);
}

std::unique_ptr<FontFace> FontFace::FirstUsable(const std::vector<std::string>& paths, std::string* chosen) {
    if (chosen) chosen->clear();
    for (const std::string& p : paths) {
        if (auto f = FromFile(p)) {
            if (chosen) *chosen = p;
            return f;
        }
    }
    return nullptr;
}

bool FontFace::Open(std::vector<uint8_t> data, std::string& why) {
    if (data.empty() || data.size() > maxFileBytes) {
        why = data.empty() ? "empty" : "too large";
        return false;
    }
    bytes = std::move(data);
    ft = std::make_unique<Library>();
    if (FT_Init_FreeType(&ft->lib)) {
        why = "the font library does not start";
        return false;
    }
    FT_Int spreadValue = spread;
    FT_Property_Set(ft->lib, "sdf", "spread", &spreadValue);
    // The face reads the bytes in place; they live as long as the face.
    if (FT_New_Memory_Face(ft->lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft->face)) {
        ft->face = nullptr;
        why = "not a font FreeType can read";
        return false;
    }
    FT_Face face = ft->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        why = "not a scalable font";
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
        why = "no Unicode character map";
        return false;
    }
    asc = static_cast<float>(face->ascender);
    desc = static_cast<float>(face->descender);
    gap = std::max(0.0f, static_cast<float>(face->height) - (asc - desc));
    unitsPerEm = static_cast<float>(face->units_per_EM);
    if (!(asc - desc > 0.0f) || asc - desc > 16.0f * unitsPerEm) {
        why = "its ascender and descender give no line height";
        return false;
    }
    bool drawable = false;
    for (uint32_t cp : probeGlyphs) {
        const FT_UInt g = FT_Get_Char_Index(face, cp);
        if (g && Drawable(g)) {
            drawable = true;
            break;
        }
    }
    if (!drawable) {
        why = "its basic glyphs cannot be drawn";
        return false;
    }
    FT_ULong length = 0;
    std::vector<uint8_t> gpos;
    if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0 && length <= bytes.size()) {
        gpos.resize(length);
        if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, gpos.data(), &length)) gpos.clear();
    }
    kerning = std::make_unique<FontKerning>(std::move(gpos));
    return true;
}

// A glyph draws when it loads as an outline of bounded size with at least one contour.
bool FontFace::Drawable(unsigned glyphIndex) {
    FT_Face face = ft->face;
    if (FT_Load_Glyph(face, glyphIndex, loadFlags | FT_LOAD_NO_SCALE)) return false;
    const FT_GlyphSlot slot = face->glyph;
    return slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0 &&
           slot->outline.n_points <= maxOutlinePoints;
}

bool FontFace::HasGlyph(uint32_t codepoint) const { return ft && ft->face && FT_Get_Char_Index(ft->face, codepoint) != 0; }

float FontFace::ScaleForHeight(float pixels) const { return pixels / (asc - desc); }

float FontFace::Kerning(uint32_t a, uint32_t b) const {
    FT_Face face = ft->face;
    const FT_UInt ga = FT_Get_Char_Index(face, a), gb = FT_Get_Char_Index(face, b);
    if (!ga || !gb) return 0.0f;
    // Kerning in GPOS wins over the old kern table, as text layout engines read them.
    if (kerning && kerning->HasPairs()) {
        if (ga > 0xFFFF || gb > 0xFFFF) return 0.0f;
        return static_cast<float>(kerning->Pair(static_cast<uint16_t>(ga), static_cast<uint16_t>(gb)));
    }
    if (!FT_HAS_KERNING(face)) return 0.0f;
    FT_Vector k{};
    if (FT_Get_Kerning(face, ga, gb, FT_KERNING_UNSCALED, &k)) return 0.0f;
    return static_cast<float>(k.x);
}

bool FontFace::RenderSdf(uint32_t codepoint, float scale, int padding, Sdf& out) {
    out = Sdf{};
    FT_Face face = ft->face;
    const FT_UInt g = FT_Get_Char_Index(face, codepoint);
    if (!g || !(scale > 0.0f) || scale * unitsPerEm > 1024.0f) return false;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance)) return false;
    out.advance = static_cast<float>(advance) * scale;
    const long size = std::lround(static_cast<double>(scale) * unitsPerEm * 64.0);
    if (size != sizeSet) {
        if (FT_Set_Char_Size(face, 0, size, 72, 72)) return false;
        sizeSet = size;
    }
    if (FT_Load_Glyph(face, g, loadFlags)) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points > maxOutlinePoints) return false;
    if (slot->outline.n_contours <= 0) return true;  // a blank glyph: an advance, no bitmap
    // A damaged outline can reach far outside the em; such a glyph would cost a huge field.
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    const FT_Pos limit = static_cast<FT_Pos>(size) * 4;
    if (box.xMin < -limit || box.yMin < -limit || box.xMax > limit || box.yMax > limit) return false;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF)) return false;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer || bm.width == 0 || bm.rows == 0) return true;
    if (bm.pitch < static_cast<int>(bm.width)) return false;
    // The field comes with `spread` pixels around the outline's pixel box; keep `padding` of them.
    const int crop = std::clamp(spread - padding, 0, spread);
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w <= 2 * crop || h <= 2 * crop) return true;
    out.w = w - 2 * crop;
    out.h = h - 2 * crop;
    out.xoff = slot->bitmap_left + crop;
    out.yoff = -slot->bitmap_top + crop;
    out.data.resize(static_cast<size_t>(out.w) * static_cast<size_t>(out.h));
    for (int y = 0; y < out.h; ++y) {
        const uint8_t* src = bm.buffer + static_cast<long>(y + crop) * bm.pitch + crop;
        std::copy_n(src, out.w, out.data.begin() + static_cast<long>(y) * out.w);
    }
    return true;
}

}  // namespace engine

#include "engine/ui/FontFace.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ft2build.h>
#include FT_FREETYPE_H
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
    // A line between a quarter and 16 em tall; outside that the metrics are damaged (and a tiny
    // line would blow glyphs up to huge fields).
    if (!(asc - desc >= 0.25f * unitsPerEm) || asc - desc > 16.0f * unitsPerEm) {
        why = "its ascender and descender give no plausible line height";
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

namespace {
// ---- The distance field of an outline: exact distances to the outline flattened finely ----
struct Segment {
    float ax, ay, bx, by;
};

// Collects the outline's contours as line segments in pixels (y down); curves are split until
// they stray less than a fiftieth of a pixel from their chords.
struct Flattener {
    std::vector<Segment>& out;
    float scale;
    float x = 0.0f, y = 0.0f;
    bool tooMany = false;

    void Line(float nx, float ny) {
        if (out.size() >= FontFace::maxSegments) tooMany = true;
        else if (nx != x || ny != y) out.push_back({x, y, nx, ny});
        x = nx;
        y = ny;
    }
    static int Steps(float deviation) {
        constexpr float tolerance = 0.02f;
        return std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / (2.0f * tolerance)))), 1, 64);
    }
    void Quad(float cx, float cy, float ex, float ey) {
        const float sx = x, sy = y;
        const int n = Steps(std::hypot(sx - 2 * cx + ex, sy - 2 * cy + ey));
        for (int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
            Line(u * u * sx + 2 * u * t * cx + t * t * ex, u * u * sy + 2 * u * t * cy + t * t * ey);
        }
    }
    void Cubic(float c1x, float c1y, float c2x, float c2y, float ex, float ey) {
        const float sx = x, sy = y;
        const float d = std::max(std::hypot(sx - 2 * c1x + c2x, sy - 2 * c1y + c2y), std::hypot(c1x - 2 * c2x + ex, c1y - 2 * c2y + ey));
        const int n = Steps(1.5f * d);
        for (int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
            Line(u * u * u * sx + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * ex,
                 u * u * u * sy + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * ey);
        }
    }
    float X(const FT_Vector* v) const { return static_cast<float>(v->x) * scale; }
    float Y(const FT_Vector* v) const { return -static_cast<float>(v->y) * scale; }
};

Flattener& Of(void* user) { return *static_cast<Flattener*>(user); }
int MoveTo(const FT_Vector* to, void* user) {
    Flattener& f = Of(user);
    f.x = f.X(to);
    f.y = f.Y(to);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    Flattener& f = Of(user);
    f.Line(f.X(to), f.Y(to));
    return f.tooMany ? 1 : 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    Flattener& f = Of(user);
    f.Quad(f.X(c), f.Y(c), f.X(to), f.Y(to));
    return f.tooMany ? 1 : 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Flattener& f = Of(user);
    f.Cubic(f.X(c1), f.Y(c1), f.X(c2), f.Y(c2), f.X(to), f.Y(to));
    return f.tooMany ? 1 : 0;
}

// Fills a w x h field whose top-left sample sits at (ox + 0.5, oy + 0.5): 128 on the outline,
// 128 / spread more per pixel inside, less outside.
void Field(const std::vector<Segment>& segs, bool evenOdd, int ox, int oy, int w, int h, std::vector<uint8_t>& out) {
    const float reach = static_cast<float>(FontFace::spread);
    std::vector<float> nearest(static_cast<size_t>(w) * static_cast<size_t>(h), reach * reach);
    // Each segment touches only the samples within `reach` of it: rows of its band, and on each
    // row the stretch the segment crosses there, widened by `reach`.
    for (const Segment& s : segs) {
        const float dx = s.bx - s.ax, dy = s.by - s.ay, len2 = dx * dx + dy * dy;
        const int row0 = std::max(0, static_cast<int>(std::ceil(std::min(s.ay, s.by) - reach - 0.5f - static_cast<float>(oy))));
        const int row1 = std::min(h - 1, static_cast<int>(std::floor(std::max(s.ay, s.by) + reach - 0.5f - static_cast<float>(oy))));
        for (int row = row0; row <= row1; ++row) {
            const float py = static_cast<float>(oy + row) + 0.5f;
            float t0 = 0.0f, t1 = 1.0f;
            if (dy != 0.0f) {
                t0 = (py - reach - s.ay) / dy;
                t1 = (py + reach - s.ay) / dy;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0f);
                t1 = std::min(t1, 1.0f);
                if (t0 > t1) continue;
            }
            const float xa = s.ax + dx * t0, xb = s.ax + dx * t1;
            const int col0 = std::max(0, static_cast<int>(std::ceil(std::min(xa, xb) - reach - 0.5f - static_cast<float>(ox))));
            const int col1 = std::min(w - 1, static_cast<int>(std::floor(std::max(xa, xb) + reach - 0.5f - static_cast<float>(ox))));
            float* line = nearest.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
            for (int col = col0; col <= col1; ++col) {
                const float px = static_cast<float>(ox + col) + 0.5f;
                const float wx = px - s.ax, wy = py - s.ay;
                const float t = len2 > 0.0f ? std::clamp((wx * dx + wy * dy) / len2, 0.0f, 1.0f) : 0.0f;
                const float ex = wx - dx * t, ey = wy - dy * t;
                line[col] = std::min(line[col], ex * ex + ey * ey);
            }
        }
    }
    // Inside or out by the winding of the contours across each row, left to right.
    const float step = 128.0f / reach;
    std::vector<std::pair<float, int>> crossings;
    out.resize(nearest.size());
    for (int row = 0; row < h; ++row) {
        const float py = static_cast<float>(oy + row) + 0.5f;
        crossings.clear();
        for (const Segment& s : segs) {
            if ((s.ay <= py) == (s.by <= py)) continue;
            crossings.emplace_back(s.ax + (py - s.ay) * (s.bx - s.ax) / (s.by - s.ay), s.by > s.ay ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        size_t next = 0;
        int winding = 0;
        for (int col = 0; col < w; ++col) {
            const float px = static_cast<float>(ox + col) + 0.5f;
            for (; next < crossings.size() && crossings[next].first < px; ++next) winding += crossings[next].second;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col);
            const float d = std::sqrt(nearest[i]);
            out[i] = static_cast<uint8_t>(std::clamp(128.0f + (inside ? d : -d) * step, 0.0f, 255.0f));
        }
    }
}
}  // namespace

bool FontFace::RenderSdf(uint32_t codepoint, float scale, int padding, Sdf& out) {
    out = Sdf{};
    FT_Face face = ft->face;
    const FT_UInt g = FT_Get_Char_Index(face, codepoint);
    if (!g || !(scale > 0.0f) || scale * unitsPerEm > 1024.0f) return false;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance)) return false;
    out.advance = static_cast<float>(advance) * scale;
    // Unscaled, unhinted outlines: the field is computed from font units at the exact scale.
    if (FT_Load_Glyph(face, g, loadFlags | FT_LOAD_NO_SCALE)) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points > maxOutlinePoints) return false;
    if (slot->outline.n_contours <= 0) return true;  // a blank glyph: an advance, no bitmap
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    // A damaged outline can reach far outside the em; such a glyph would cost a huge field.
    const float limit = 4.0f * unitsPerEm;
    if (static_cast<float>(std::max({-box.xMin, -box.yMin, box.xMax, box.yMax})) > limit) return false;
    padding = std::clamp(padding, 0, spread);
    const int x0 = static_cast<int>(std::floor(static_cast<float>(box.xMin) * scale));
    const int y0 = static_cast<int>(std::floor(-static_cast<float>(box.yMax) * scale));
    const int x1 = static_cast<int>(std::ceil(static_cast<float>(box.xMax) * scale));
    const int y1 = static_cast<int>(std::ceil(-static_cast<float>(box.yMin) * scale));
    if (x1 <= x0 || y1 <= y0) return true;
    std::vector<Segment> segs;
    Flattener flat{segs, scale};
    const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &flat) || flat.tooMany) return false;
    out.xoff = x0 - padding;
    out.yoff = y0 - padding;
    out.w = x1 - x0 + 2 * padding;
    out.h = y1 - y0 + 2 * padding;
    Field(segs, (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0, out.xoff, out.yoff, out.w, out.h, out.data);
    return true;
}

}  // namespace engine

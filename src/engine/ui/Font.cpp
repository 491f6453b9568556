/*
 * Builds a single-channel distance-field atlas holding the UI font's glyphs and the procedurally
 * drawn icons, and extends it as texts ask for more characters. Bake runs once from the
 * constructor: it picks a font, renders codepoints below 256 and the icons, packs them together
 * and fills the lookup tables. Glyph answers from those tables, or else has AddGlyph search the
 * primary and fallback fonts and pack into the remaining space. The packer, font list and cache of
 * late glyphs share one lock, and the version number rises when the texels change.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/ui/FontCatalog.h"
#include "engine/ui/FontFace.h"

// The packer's implementation is kept private to this file so it cannot clash with other modules.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace engine {

// The fonts behind the atlas and the packer that keeps placing glyphs added later.
struct UiAtlas::FontInfoBox {
    // Glyph, FallbackPath and Kerning take this lock; AddGlyph expects it to be held already.
    std::mutex lock;
    std::unique_ptr<FontFace> primary;
    std::vector<std::unique_ptr<FontFace>> fallbacks;
    std::vector<std::string> fallbackFiles;  // parallel to fallbacks
    std::vector<std::string> tried;          // every fallback file opened or refused
    // Failed lookups are stored too, as entries that are not present, so the font search is not
    // repeated for each draw.
    std::unordered_map<uint32_t, GlyphInfo> extra;
    std::unordered_map<uint32_t, std::string> extraSource;
    stbrp_context packer{};
    // The packer keeps pointers into this vector, so it must not be resized or freed after
    // stbrp_init_target.
    std::vector<stbrp_node> nodes;
    bool fullSaid = false;
};

namespace {
// Codepoints below this index the glyph table directly; bitmaps numbered from here up are icons.
constexpr uint32_t glyphLimit = 256;
constexpr int glyphPadding = 6;
constexpr int iconPadding = 8;

// ---- Distance functions of the icon shapes ----
float Circle(glm::vec2 p, float r) { return glm::length(p) - r; }
// The first term measures outside the box, the second inside. At the centre of a box with half
// size (0.2, 0.3), q is (-0.2, -0.3) and the result is -0.2, the nearest side.
float Box(glm::vec2 p, glm::vec2 b) {
    glm::vec2 q = glm::abs(p) - b;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f);
}
// The box is shrunk by r and then grown by it, so rounding keeps the outer size b; r must not
// exceed either half size.
float RoundBox(glm::vec2 p, glm::vec2 b, float r) { return Box(p, b - r) - r; }
// Clamping h to the segment gives round caps of radius th. The ends must differ, or the division
// is by zero.
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float th) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - th;
}
// Keeps the smallest squared distance to an edge and flips the sign at each edge crossed by a
// horizontal ray from p, so an odd count means inside. The uneven comparisons, >= on one end and <
// on the other, count a shared corner once. Either winding works.
template <size_t N>
float Polygon(glm::vec2 p, const glm::vec2 (&v)[N]) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        glm::vec2 e = v[j] - v[i], w = p - v[i];
        glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// Removes shape b from a: the result is negative only inside a and outside b.
float Cut(float a, float b) { return std::max(a, -b); }
// Turns the sample point clockwise, which turns the drawn shape counter-clockwise: at 90 degrees
// the point (0, 1) reads the arrow at (1, 0), so the arrow points up.
glm::vec2 Rotate(glm::vec2 p, float degrees) {
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    return {c * p.x + s * p.y, -s * p.x + c * p.y};
}
float ArrowRight(glm::vec2 p) {
    static const glm::vec2 head[] = {{0.05f, 0.62f}, {0.95f, 0.0f}, {0.05f, -0.62f}};
    return std::min(Segment(p, {-0.8f, 0.0f}, {0.3f, 0.0f}, 0.17f), Polygon(p, head) - 0.04f);
}
}  // namespace

// Shapes live in a square of about -1 to 1 with y up, and distances are in the same units, so the
// caller must scale them to texels.
float IconDistance(UiIcon icon, glm::vec2 p) {
    switch (icon) {
        // Taking abs of a circle's distance and subtracting 0.06 makes a band from radius 0.60 to
        // 0.72, which is cut out as the coin's inner groove.
        case UiIcon::Coin: return Cut(Circle(p, 0.92f), std::abs(Circle(p, 0.66f)) - 0.06f);
        case UiIcon::Gem: {
            static const glm::vec2 v[] = {{-0.92f, 0.3f}, {-0.5f, 0.78f}, {0.5f, 0.78f}, {0.92f, 0.3f}, {0.0f, -0.9f}};
            return Cut(Polygon(p, v), std::abs(p.y - 0.3f) - 0.045f);
        }
        case UiIcon::AdVideo: {
            static const glm::vec2 tri[] = {{-0.22f, -0.36f}, {0.4f, 0.0f}, {-0.22f, 0.36f}};
            return Cut(RoundBox(p, {0.95f, 0.68f}, 0.22f), Polygon(p, tri));
        }
        case UiIcon::Play: {
            static const glm::vec2 tri[] = {{-0.55f, -0.8f}, {0.85f, 0.0f}, {-0.55f, 0.8f}};
            return Polygon(p, tri) - 0.08f;
        }
        case UiIcon::Pause:
            return std::min(RoundBox(p - glm::vec2(-0.38f, 0.0f), {0.22f, 0.85f}, 0.1f),
                            RoundBox(p - glm::vec2(0.38f, 0.0f), {0.22f, 0.85f}, 0.1f));
        case UiIcon::Home: {
            static const glm::vec2 v[] = {{-0.95f, 0.02f}, {-0.64f, 0.02f}, {-0.64f, -0.85f}, {0.64f, -0.85f},
                                          {0.64f, 0.02f},  {0.95f, 0.02f},  {0.0f, 0.9f}};
            return Cut(Polygon(p, v) - 0.03f, Box(p - glm::vec2(0.0f, -0.55f), {0.2f, 0.32f}));
        }
        case UiIcon::Restart: {
            float a = std::atan2(p.y, p.x);
            const float gap0 = glm::radians(25.0f), gap1 = glm::radians(90.0f);
            float ring = std::abs(Circle(p, 0.62f)) - 0.15f;
            // Between 25 and 90 degrees the ring is open, so the distance there is to the nearer
            // of the two round ends.
            if (a > gap0 && a < gap1) {
                glm::vec2 e0(std::cos(gap0) * 0.62f, std::sin(gap0) * 0.62f);
                ring = std::min(glm::length(p - e0), glm::length(p - glm::vec2(0.0f, 0.62f))) - 0.15f;
            }
            static const glm::vec2 head[] = {{-0.05f, 1.0f}, {-0.05f, 0.24f}, {0.42f, 0.62f}};
            return std::min(ring, Polygon(p, head));
        }
        case UiIcon::ArrowRight: return ArrowRight(p);
        case UiIcon::ArrowLeft: return ArrowRight(Rotate(p, 180.0f));
        case UiIcon::ArrowUp: return ArrowRight(Rotate(p, 90.0f));
        case UiIcon::ArrowDown: return ArrowRight(Rotate(p, -90.0f));
        case UiIcon::Gear: {
            const float sector = 2.0f * 3.14159265f / 8.0f;
            float a = std::atan2(p.y, p.x);
            // Folds every direction into one 45 degree sector, so one tooth stands for eight. The
            // added full turn keeps fmod's input positive: 50 degrees becomes 432.5, then 27.5,
            // then 5 from the tooth's axis.
            a = std::fmod(a + sector * 0.5f + 8.0f * sector, sector) - sector * 0.5f;
            glm::vec2 q = glm::length(p) * glm::vec2(std::cos(a), std::sin(a));
            float tooth = RoundBox(q - glm::vec2(0.76f, 0.0f), {0.2f, 0.17f}, 0.05f);
            return Cut(std::min(Circle(p, 0.64f), tooth), Circle(p, 0.27f));
        }
        case UiIcon::Lock: {
            float body = RoundBox(p - glm::vec2(0.0f, -0.35f), {0.72f, 0.55f}, 0.14f);
            glm::vec2 c(0.0f, 0.3f);
            // Above the arc's centre the shackle is a half ring; below it, two straight legs run
            // down into the body.
            float shackle = p.y >= c.y ? std::abs(Circle(p - c, 0.42f)) - 0.12f
                                       : std::min(Segment(p, {-0.42f, 0.3f}, {-0.42f, -0.1f}, 0.12f),
                                                  Segment(p, {0.42f, 0.3f}, {0.42f, -0.1f}, 0.12f));
            return Cut(std::min(body, shackle), Circle(p - glm::vec2(0.0f, -0.32f), 0.13f));
        }
        case UiIcon::Tick:
            return std::min(Segment(p, {-0.75f, 0.02f}, {-0.25f, -0.5f}, 0.17f),
                            Segment(p, {-0.25f, -0.5f}, {0.78f, 0.6f}, 0.17f));
        case UiIcon::Close:
            return std::min(Segment(p, {-0.7f, -0.7f}, {0.7f, 0.7f}, 0.17f), Segment(p, {-0.7f, 0.7f}, {0.7f, -0.7f}, 0.17f));
        case UiIcon::Star: {
            glm::vec2 v[10];
            for (int i = 0; i < 10; ++i) {
                // Even corners are the tips and odd ones the notches, 36 degrees apart from the
                // top.
                float r = i % 2 == 0 ? 0.98f : 0.42f;
                float a = glm::radians(90.0f + 36.0f * static_cast<float>(i));
                v[i] = {r * std::cos(a), r * std::sin(a) - 0.06f};
            }
            return Polygon(p, v) - 0.02f;
        }
        case UiIcon::Count: break;
    }
    // A positive distance everywhere leaves an unknown icon blank.
    return 1.0f;
}

UiAtlas& UiAtlas::Get() {
    static UiAtlas atlas;
    return atlas;
}

UiAtlas::UiAtlas() { Bake(); }

const GlyphInfo& UiAtlas::Glyph(uint32_t cp) const {
    // Baked glyphs are returned without locking, as the table is left alone after Bake.
    if (cp < glyphs.size() && glyphs[cp].present) return glyphs[cp];
    // Control characters, surrogates and what is no codepoint never get a glyph.
    if (cp < 32 || (cp >= 127 && cp < 160) || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return missing;
    std::lock_guard<std::mutex> guard(info->lock);
    auto it = info->extra.find(cp);
    if (it == info->extra.end()) {
        // At the cap nothing more is stored or searched, which bounds the cache against texts with
        // endless new characters.
        if (info->extra.size() >= maxExtraGlyphs) return missing;
        // The reference may outlive the lock: unordered_map keeps its elements in place when it
        // grows, and entries here are not erased.
        it = info->extra.emplace(cp, AddGlyph(cp)).first;
    }
    return it->second.present ? it->second : missing;
}

std::string UiAtlas::FallbackPath(uint32_t cp) const {
    // Forces the lookup that records the source. It must come before the lock below, since Glyph
    // takes the same non-recursive mutex.
    Glyph(cp);
    std::lock_guard<std::mutex> guard(info->lock);
    auto it = info->extraSource.find(cp);
    return it == info->extraSource.end() ? std::string() : it->second;
}

float UiAtlas::Kerning(uint32_t a, uint32_t b) const {
    if (!fontLoaded) return 0.0f;
    std::lock_guard<std::mutex> guard(info->lock);
    return fontScale * info->primary->Kerning(a, b);
}

namespace {
struct Bitmap {
    uint32_t codepoint = 0;  // glyph, or icon index + glyphLimit
    int w = 0, h = 0, xoff = 0, yoff = 0;
    std::vector<uint8_t> data;
};

// Copies a packed bitmap into the atlas (rows count from the bottom) and gives its atlas corners.
void Blit(std::vector<uint8_t>& pixels, const stbrp_rect& r, const Bitmap& b, glm::vec2& uvMin, glm::vec2& uvMax) {
    const int size = UiAtlas::atlasSize;
    for (int y = 0; y < b.h; ++y) {
        // Bitmaps start at the top and the atlas at the bottom, so rows are flipped: with r.y 100
        // and height 10, row 0 lands on 109 and row 9 on 100.
        size_t row = static_cast<size_t>(r.y + b.h - 1 - y);
        std::copy_n(b.data.begin() + static_cast<long>(y) * b.w, b.w, pixels.begin() + static_cast<long>(row * size + static_cast<size_t>(r.x)));
    }
    const float inv = 1.0f / static_cast<float>(size);
    uvMin = glm::vec2(static_cast<float>(r.x) * inv, static_cast<float>(r.y) * inv);
    uvMax = glm::vec2(static_cast<float>(r.x + b.w) * inv, static_cast<float>(r.y + b.h) * inv);
}

void Place(GlyphInfo& gi, const Bitmap& b) {
    gi.size = {static_cast<float>(b.w), static_cast<float>(b.h)};
    // The bitmap's offset counts down to its top edge, while the glyph's counts up to its bottom
    // edge: yoff -20 with height 26 gives -6.
    gi.offset = {static_cast<float>(b.xoff), -static_cast<float>(b.yoff + b.h)};
}
}  // namespace

// Tries the primary font, then the fallbacks already open, then catalogue files not yet opened.
// The caller must hold the lock. A glyph that cannot be found, rendered or packed comes back not
// present.
GlyphInfo UiAtlas::AddGlyph(uint32_t cp) const {
    FontInfoBox& box = *info;
    FontFace* face = nullptr;
    std::string source;
    if (box.primary && box.primary->HasGlyph(cp)) face = box.primary.get();
    for (size_t i = 0; !face && i < box.fallbacks.size(); ++i)
        if (box.fallbacks[i]->HasGlyph(cp)) {
            face = box.fallbacks[i].get();
            source = box.fallbackFiles[i];
        }
    if (!face) {
        for (const std::string& file : FontCatalog::FilesWithCodepoint(cp)) {
            if (file == path || std::find(box.tried.begin(), box.tried.end(), file) != box.tried.end()) continue;
            // Recorded before opening, so a damaged file is tried and logged once.
            box.tried.push_back(file);
            std::string why;
            auto f = FontFace::FromFile(file, &why);
            if (!f) {
                Log::Warning("font {} left out: {}", file, why);
                continue;
            }
            // The font is kept even if it turns out to lack this glyph, as it may serve a later
            // one. Both lists grow together to stay parallel.
            box.fallbacks.push_back(std::move(f));
            box.fallbackFiles.push_back(file);
            if (box.fallbacks.back()->HasGlyph(cp)) {
                face = box.fallbacks.back().get();
                source = file;
                break;
            }
        }
    }
    GlyphInfo gi;
    FontFace::Sdf sdf;
    // Each face gets its own scale for the same bake height, so fallback glyphs match the primary
    // font in size.
    if (!face || !face->RenderSdf(cp, face->ScaleForHeight(bakeSize), glyphPadding, sdf)) return gi;
    gi.present = true;
    gi.advance = sdf.advance;
    // A glyph without a bitmap, such as a space, still counts as present and keeps its advance.
    if (sdf.w > 0) {
        Bitmap b{cp, sdf.w, sdf.h, sdf.xoff, sdf.yoff, std::move(sdf.data)};
        stbrp_rect r{};
        // The extra texel each way keeps neighbouring bitmaps from touching; the UV corners leave
        // it out.
        r.w = b.w + 1;
        r.h = b.h + 1;
        if (!stbrp_pack_rects(&box.packer, &r, 1) || !r.was_packed) {
            if (!box.fullSaid) Log::Line("UI atlas is full: further glyphs draw as \"?\"");
            box.fullSaid = true;
            return GlyphInfo{};
        }
        Blit(pixels, r, b, gi.uvMin, gi.uvMax);
        Place(gi, b);
        ++version;
    }
    if (!source.empty()) box.extraSource[cp] = source;
    return gi;
}

void UiAtlas::Bake() {
    pixels.assign(static_cast<size_t>(atlasSize) * atlasSize, 0);
    glyphs.assign(glyphLimit, GlyphInfo{});
    icons.assign(static_cast<size_t>(UiIcon::Count), IconInfo{});
    info = std::make_shared<FontInfoBox>();

    // A file that fails to open (damaged, special, unreadable) gives way to the next one offered.
    for (const std::string& file : FontCatalog::UiFontFiles()) {
        std::string why;
        info->primary = FontFace::FromFile(file, &why);
        if (info->primary) {
            path = file;
            break;
        }
        Log::Warning("font {} left out: {}", file, why);
    }
    fontLoaded = info->primary != nullptr;
    if (!fontLoaded) Log::Info("no usable font: texts draw no glyphs");

    std::vector<Bitmap> bitmaps;
    // The edge maps to 128 and the range to 128 steps. With a range of 8, one texel is 16 steps,
    // so 2 texels outside gives 96 and 8 gives 0.
    const float onEdge = 128.0f, distScale = 128.0f / distanceRange;
    if (fontLoaded) {
        FontFace& face = *info->primary;
        fontScale = face.ScaleForHeight(bakeSize);
        asc = face.ascent() * fontScale;
        desc = face.descent() * fontScale;
        gap = face.lineGap() * fontScale;
        for (uint32_t cp = 32; cp < glyphLimit; ++cp) {
            if (cp >= 127 && cp < 160) continue;
            FontFace::Sdf sdf;
            if (!face.RenderSdf(cp, fontScale, glyphPadding, sdf)) continue;
            GlyphInfo& gi = glyphs[cp];
            gi.present = true;
            gi.advance = sdf.advance;
            if (sdf.w > 0) bitmaps.push_back(Bitmap{cp, sdf.w, sdf.h, sdf.xoff, sdf.yoff, std::move(sdf.data)});
        }
    }
    // The padding leaves room around the shape for the distance to fall off; only the inner
    // iconCell maps to -1 to 1.
    const int cell = iconCell + 2 * iconPadding;
    const float half = iconCell * 0.5f;
    for (size_t i = 0; i < icons.size(); ++i) {
        Bitmap b;
        b.codepoint = glyphLimit + static_cast<uint32_t>(i);
        b.w = b.h = cell;
        b.data.resize(static_cast<size_t>(cell) * cell);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                // Row 0 of a bitmap is its top, as in the glyph bitmaps.
                glm::vec2 p((static_cast<float>(x) + 0.5f - cell * 0.5f) / half, (cell * 0.5f - static_cast<float>(y) - 0.5f) / half);
                // Multiplying by half turns icon units into texels, the unit distScale expects.
                float d = IconDistance(static_cast<UiIcon>(i), p) * half;
                float v = std::clamp(onEdge - d * distScale, 0.0f, 255.0f);
                b.data[static_cast<size_t>(y) * cell + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
            }
        bitmaps.push_back(std::move(b));
    }

    std::vector<stbrp_rect> rects(bitmaps.size());
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        rects[i].w = bitmaps[i].w + 1;
        rects[i].h = bitmaps[i].h + 1;
    }
    // The packer stays: glyphs added later take the space left.
    info->nodes.resize(atlasSize);
    stbrp_init_target(&info->packer, atlasSize, atlasSize, info->nodes.data(), static_cast<int>(info->nodes.size()));
    if (!stbrp_pack_rects(&info->packer, rects.data(), static_cast<int>(rects.size())))
        Log::Line("UI atlas is full: some glyphs or icons are left out");
    for (const stbrp_rect& r : rects) {
        if (!r.was_packed) continue;
        const Bitmap& b = bitmaps[static_cast<size_t>(r.id)];
        glm::vec2 uvMin, uvMax;
        Blit(pixels, r, b, uvMin, uvMax);
        if (b.codepoint >= glyphLimit) {
            IconInfo& ii = icons[b.codepoint - glyphLimit];
            ii.uvMin = uvMin;
            ii.uvMax = uvMax;
            // Stored relative to the inner cell, so it holds at any drawn size.
            ii.padding = static_cast<float>(iconPadding) / iconCell;
        } else {
            GlyphInfo& gi = glyphs[b.codepoint];
            gi.uvMin = uvMin;
            gi.uvMax = uvMax;
            Place(gi, b);
        }
    }
    if (glyphs['?'].present) missing = glyphs['?'];
    // The copy keeps the question mark's image and advance, while the flag lets callers tell that
    // the character itself was not found.
    missing.present = false;
    // Without a usable space glyph, words still get a gap of 0.3 of the bake height.
    if (!glyphs[' '].present) {
        glyphs[' '].present = true;
        glyphs[' '].advance = bakeSize * 0.3f;
    }
    ++version;
}

}  // namespace engine

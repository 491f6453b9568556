#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

// The stb implementations are kept private to this file so they cannot clash with other modules.
#define STBTT_STATIC
#define STBRP_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

struct UiAtlas::FontInfoBox {
    stbtt_fontinfo font{};
};

namespace {
constexpr uint32_t glyphLimit = 256;
constexpr int glyphPadding = 6;
constexpr int iconPadding = 8;

// ---- Distance functions of the icon shapes ----
float Circle(glm::vec2 p, float r) { return glm::length(p) - r; }
float Box(glm::vec2 p, glm::vec2 b) {
    glm::vec2 q = glm::abs(p) - b;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f);
}
float RoundBox(glm::vec2 p, glm::vec2 b, float r) { return Box(p, b - r) - r; }
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float th) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - th;
}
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
float Cut(float a, float b) { return std::max(a, -b); }
glm::vec2 Rotate(glm::vec2 p, float degrees) {
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    return {c * p.x + s * p.y, -s * p.x + c * p.y};
}
float ArrowRight(glm::vec2 p) {
    static const glm::vec2 head[] = {{0.05f, 0.62f}, {0.95f, 0.0f}, {0.05f, -0.62f}};
    return std::min(Segment(p, {-0.8f, 0.0f}, {0.3f, 0.0f}, 0.17f), Polygon(p, head) - 0.04f);
}
}  // namespace

float IconDistance(UiIcon icon, glm::vec2 p) {
    switch (icon) {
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
            a = std::fmod(a + sector * 0.5f + 8.0f * sector, sector) - sector * 0.5f;
            glm::vec2 q = glm::length(p) * glm::vec2(std::cos(a), std::sin(a));
            float tooth = RoundBox(q - glm::vec2(0.76f, 0.0f), {0.2f, 0.17f}, 0.05f);
            return Cut(std::min(Circle(p, 0.64f), tooth), Circle(p, 0.27f));
        }
        case UiIcon::Lock: {
            float body = RoundBox(p - glm::vec2(0.0f, -0.35f), {0.72f, 0.55f}, 0.14f);
            glm::vec2 c(0.0f, 0.3f);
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
                float r = i % 2 == 0 ? 0.98f : 0.42f;
                float a = glm::radians(90.0f + 36.0f * static_cast<float>(i));
                v[i] = {r * std::cos(a), r * std::sin(a) - 0.06f};
            }
            return Polygon(p, v) - 0.02f;
        }
        case UiIcon::Count: break;
    }
    return 1.0f;
}

std::string UiAtlas::FindFontFile() {
    // A bold rounded face first; then whatever fontconfig prefers.
    static const char* const wanted[] = {"Comfortaa:bold", "League Spartan:bold", "sans:bold"};
    std::string found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    for (const char* name : wanted) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        if (!pat) continue;
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        std::string fam;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) fam = reinterpret_cast<char*>(family);
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            std::string want(name, std::string_view(name).find(':'));
            if (want == "sans" || fam == want) found = reinterpret_cast<char*>(file);
            if (want == "sans" && !found.empty())
                Log::Info("no bold rounded font found: using {}", found);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
        if (!found.empty()) break;
    }
    FcConfigDestroy(config);
    // Drops fontconfig's process-wide caches too; the font file is all we need from it.
    FcFini();
    return found;
}

UiAtlas& UiAtlas::Get() {
    static UiAtlas atlas;
    return atlas;
}

UiAtlas::UiAtlas() { Bake(); }

const GlyphInfo& UiAtlas::Glyph(uint32_t cp) const {
    if (cp < glyphs.size() && glyphs[cp].present) return glyphs[cp];
    return missing;
}

float UiAtlas::Kerning(uint32_t a, uint32_t b) const {
    if (!fontLoaded) return 0.0f;
    return fontScale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info->font, static_cast<int>(a), static_cast<int>(b)));
}

void UiAtlas::Bake() {
    pixels.assign(static_cast<size_t>(atlasSize) * atlasSize, 0);
    glyphs.assign(glyphLimit, GlyphInfo{});
    icons.assign(static_cast<size_t>(UiIcon::Count), IconInfo{});
    info = std::make_shared<FontInfoBox>();

    path = FindFontFile();
    if (!path.empty()) {
        std::ifstream f(path, std::ios::binary);
        fontData.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        int offset = stbtt_GetFontOffsetForIndex(fontData.data(), 0);
        fontLoaded = !fontData.empty() && offset >= 0 && stbtt_InitFont(&info->font, fontData.data(), offset);
    }
    if (!fontLoaded) Log::Info("no usable font{}{}: texts draw no glyphs", path.empty() ? "" : " in ", path);

    struct Bitmap {
        uint32_t codepoint = 0;  // glyph, or icon index + glyphLimit
        int w = 0, h = 0, xoff = 0, yoff = 0;
        std::vector<uint8_t> data;
    };
    std::vector<Bitmap> bitmaps;
    const float onEdge = 128.0f, distScale = 128.0f / distanceRange;
    if (fontLoaded) {
        fontScale = stbtt_ScaleForPixelHeight(&info->font, bakeSize);
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&info->font, &a, &d, &g);
        asc = static_cast<float>(a) * fontScale;
        desc = static_cast<float>(d) * fontScale;
        gap = static_cast<float>(g) * fontScale;
        for (uint32_t cp = 32; cp < glyphLimit; ++cp) {
            if (cp >= 127 && cp < 160) continue;
            if (!stbtt_FindGlyphIndex(&info->font, static_cast<int>(cp))) continue;
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info->font, static_cast<int>(cp), &adv, &lsb);
            GlyphInfo& gi = glyphs[cp];
            gi.present = true;
            gi.advance = static_cast<float>(adv) * fontScale;
            Bitmap b;
            b.codepoint = cp;
            unsigned char* sdf = stbtt_GetCodepointSDF(&info->font, fontScale, static_cast<int>(cp), glyphPadding,
                                                       static_cast<unsigned char>(onEdge), distScale, &b.w, &b.h, &b.xoff, &b.yoff);
            if (sdf) {
                b.data.assign(sdf, sdf + static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
                stbtt_FreeSDF(sdf, nullptr);
                bitmaps.push_back(std::move(b));
            }
        }
    }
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
    std::vector<stbrp_node> nodes(atlasSize);
    stbrp_context ctx;
    stbrp_init_target(&ctx, atlasSize, atlasSize, nodes.data(), static_cast<int>(nodes.size()));
    if (!stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size())))
        Log::Line("UI atlas is full: some glyphs or icons are left out");
    const float inv = 1.0f / atlasSize;
    for (const stbrp_rect& r : rects) {
        if (!r.was_packed) continue;
        const Bitmap& b = bitmaps[static_cast<size_t>(r.id)];
        for (int y = 0; y < b.h; ++y) {
            // Atlas rows count from the bottom.
            size_t row = static_cast<size_t>(r.y + b.h - 1 - y);
            std::copy_n(b.data.begin() + static_cast<long>(y) * b.w, b.w, pixels.begin() + static_cast<long>(row * atlasSize + static_cast<size_t>(r.x)));
        }
        glm::vec2 uvMin(static_cast<float>(r.x) * inv, static_cast<float>(r.y) * inv);
        glm::vec2 uvMax(static_cast<float>(r.x + b.w) * inv, static_cast<float>(r.y + b.h) * inv);
        if (b.codepoint >= glyphLimit) {
            IconInfo& ii = icons[b.codepoint - glyphLimit];
            ii.uvMin = uvMin;
            ii.uvMax = uvMax;
            ii.padding = static_cast<float>(iconPadding) / iconCell;
        } else {
            GlyphInfo& gi = glyphs[b.codepoint];
            gi.uvMin = uvMin;
            gi.uvMax = uvMax;
            gi.size = {static_cast<float>(b.w), static_cast<float>(b.h)};
            gi.offset = {static_cast<float>(b.xoff), -static_cast<float>(b.yoff + b.h)};
        }
    }
    if (glyphs['?'].present) missing = glyphs['?'];
    missing.present = false;
    if (!glyphs[' '].present) {
        glyphs[' '].present = true;
        glyphs[' '].advance = bakeSize * 0.3f;
    }
    ++version;
}

}  // namespace engine

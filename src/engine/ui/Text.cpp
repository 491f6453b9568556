/*
 * Lays out rich text once and turns it into quads as often as it is drawn. Layout compares the
 * text, size, wrap width and spacing with those of the last run and calls Rebuild only on a
 * difference; Rebuild fills the items, the line widths and the widest width together. Code that
 * reads those widths must call Layout first, as the size queries and Populate do. Colour and
 * alignment are applied in Populate, so changing them needs no new layout.
 */
#include "engine/ui/Text.h"

#include "engine/ui/Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Reflect.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

// Decodes one UTF-8 sequence at i (advancing i); malformed bytes read as U+FFFD.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload bits: E2 82 AC starts with 2 and ends as U+20AC.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call reads it as a start of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

bool ParseHexColor(std::string_view h, glm::vec4& out) {
    if (h.size() != 6 && h.size() != 8) return false;
    // Six digits leave alpha at 255, which is opaque.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < h.size() / 2; ++k) {
        char buf[3] = {h[2 * k], h[2 * k + 1], 0};
        char* end = nullptr;
        v[k] = static_cast<unsigned>(std::strtoul(buf, &end, 16));
        if (end != buf + 2) return false;
    }
    out = glm::vec4(v[0], v[1], v[2], v[3]) / 255.0f;
    return true;
}

// Reads a tag at s[i] == '<'. Returns false (and leaves i) when it is plain text.
bool ReadTag(const std::string& s, size_t& i, int& sprite, std::vector<glm::vec4>& tints) {
    size_t end = s.find('>', i);
    if (end == std::string::npos) return false;
    std::string_view tag(s.data() + i + 1, end - i - 1);
    if (tag.rfind("sprite=", 0) == 0) {
        std::string_view num = tag.substr(7);
        if (!num.empty() && num.front() == '"' && num.back() == '"' && num.size() >= 2) num = num.substr(1, num.size() - 2);
        // Four digits at most, so atoi cannot overflow.
        if (num.empty() || num.size() > 4 || !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        sprite = std::atoi(std::string(num).c_str());
    } else if (tag.rfind("color=#", 0) == 0) {
        glm::vec4 c;
        if (!ParseHexColor(tag.substr(7), c)) return false;
        tints.push_back(c);
    } else if (tag == "/color") {
        // The base tint stays on the stack, so a stray closing tag does nothing and tints.back()
        // is valid throughout Rebuild.
        if (tints.size() > 1) tints.pop_back();
    } else if (tag != "b" && tag != "/b") {
        return false;
    }
    i = end + 1;
    return true;
}

}  // namespace

std::vector<UiIcon> Text::DefaultSpriteIcons() { return {UiIcon::Coin, UiIcon::Gem, UiIcon::AdVideo}; }

void Text::Rebuild(float wrapWidth) {
    const UiAtlas& atlas = UiAtlas::Get();
    // Converts font units to canvas units so that ascender to descender spans fontSize: with 0.9
    // and -0.3, a size of 60 gives 50.
    const float scale = fontSize / (atlas.ascent() - atlas.descent());
    const float lineH = atlas.lineHeight() * scale * lineSpacing;
    items.clear();
    lineWidths.clear();
    static thread_local std::vector<glm::vec4> tints;
    tints.assign(1, glm::vec4(1.0f));
    float x = 0.0f;
    int line = 0;
    size_t lineStart = 0;       // first item of the current line
    size_t lastSpace = SIZE_MAX; // item index of the last space on the line
    uint32_t prev = 0;
    // A line broken by wrapping does not count the space it was broken at; a line ended by
    // the text or a line feed counts every space, so a run of spaces has its width.
    auto newLine = [&](size_t firstOfNext, bool wrapped) {
        float w = 0.0f;
        for (size_t k = lineStart; k < firstOfNext; ++k)
            if (!wrapped || items[k].codepoint != ' ') w = std::max(w, items[k].pen.x + items[k].advance);
        lineWidths.push_back(w);
        ++line;
        lineStart = firstOfNext;
        lastSpace = SIZE_MAX;
        prev = 0;
    };
    size_t i = 0;
    while (i < text.size()) {
        TextItem it;
        it.tint = tints.back();
        it.line = line;
        if (text[i] == '<') {
            int sprite = -1;
            if (ReadTag(text, i, sprite, tints)) {
                // Colour and bold tags leave no item behind; a colour takes effect from the next
                // item on.
                if (sprite < 0) continue;
                it.sprite = sprite;
                it.advance = fontSize * 1.05f;
            } else {
                ++i;
                it.codepoint = '<';
            }
        } else {
            it.codepoint = NextCodepoint(text, i);
            if (it.codepoint == '\n') {
                newLine(items.size(), false);
                x = 0.0f;
                continue;
            }
            if (it.codepoint == '\r') continue;
            const GlyphInfo& g = atlas.Glyph(it.codepoint);
            // prev is 0 at a line start and after a sprite, so no kerning reaches across either.
            if (prev) x += atlas.Kerning(prev, it.codepoint) * scale;
            it.advance = g.advance * scale;
        }
        if (it.codepoint == ' ') lastSpace = items.size();
        // A space never starts a wrap and may hang past the edge. A word with no space before it
        // on its line overflows instead of being split.
        if (wrapWidth > 0.0f && x + it.advance > wrapWidth && lastSpace != SIZE_MAX && it.codepoint != ' ') {
            // Move the word after the last space to a new line.
            size_t first = lastSpace + 1;
            // Take the break index before this call, which clears lastSpace and advances line for
            // the items moved below.
            newLine(first, true);
            // With glyphs 20 wide and a width of 130, "aaaa bbbb" breaks at the second b: the
            // first b moves from 100 to 0 and x falls from 120 to 20. If nothing follows the space
            // yet, x itself becomes 0.
            float shift = first < items.size() ? items[first].pen.x : x;
            for (size_t k = first; k < items.size(); ++k) {
                items[k].pen.x -= shift;
                items[k].line = line;
            }
            x -= shift;
            it.line = line;
        }
        it.pen = {x, 0.0f};
        x += it.advance;
        prev = it.sprite >= 0 ? 0 : it.codepoint;
        items.push_back(it);
    }
    // Closes the last line even when it is empty, so empty text still counts as one line of width
    // 0.
    newLine(items.size(), false);
    widest = 0.0f;
    for (float w : lineWidths) widest = std::max(widest, w);
    // Baselines count down from the top of the block, so pen.y needs no rectangle height.
    for (TextItem& it : items) it.pen.y = -atlas.ascent() * scale - static_cast<float>(it.line) * lineH;
    (void)lineStart;
}

const std::vector<TextItem>& Text::Layout() {
    RectTransform* rt = rectTransform();
    float wrap = wordWrap && rt ? rt->rectSize().x : 0.0f;
    if (text != laidText || fontSize != laidSize || wrap != laidWrap || lineSpacing != laidSpacing) {
        Rebuild(wrap);
        laidText = text;
        laidSize = fontSize;
        laidWrap = wrap;
        laidSpacing = lineSpacing;
    }
    return items;
}

float Text::preferredWidth() {
    if (!wordWrap) {
        Layout();
        return widest;
    }
    bool keep = wordWrap;
    // Wrapping is switched off just for this measurement. The cache then holds the unwrapped
    // layout, so a later Layout call with a positive wrap width rebuilds it, and items read
    // earlier may have changed.
    wordWrap = false;
    Layout();
    float w = widest;
    wordWrap = keep;
    return w;
}

int Text::lineCount() {
    Layout();
    return static_cast<int>(lineWidths.size());
}

float Text::preferredHeight() {
    const UiAtlas& atlas = UiAtlas::Get();
    float scale = fontSize / (atlas.ascent() - atlas.descent());
    int n = lineCount();
    // The first line takes fontSize and each further line adds one line step, so three lines add
    // two.
    return fontSize + static_cast<float>(n - 1) * atlas.lineHeight() * scale * lineSpacing;
}

void Text::Populate(UiDrawList& list, int clip) {
    RectTransform* rt = rectTransform();
    if (!rt || color.a <= 0.0f) return;
    const std::vector<TextItem>& layout = Layout();
    if (layout.empty()) return;
    const UiAtlas& atlas = UiAtlas::Get();
    const float scale = fontSize / (atlas.ascent() - atlas.descent());
    UiRect r = rt->rect();
    // This calls Layout again, but with the same inputs, so the layout reference above stays
    // valid.
    float blockH = preferredHeight();
    float top = vertical == VerticalAlign::Top ? r.max.y
              : vertical == VerticalAlign::Bottom ? r.min.y + blockH
                                                  : r.center().y + blockH * 0.5f;
    // A Shadow on the object draws the glyphs once more underneath, offset and in its colour.
    const Shadow* shadow = gameObject()->GetComponent<Shadow>();
    if (shadow && !shadow->enabled()) shadow = nullptr;
    // The copies under the fill: the shadow's, then the outline's ring of copies at its full
    // width and at half of it (eight directions each, so no gap opens at the diagonals).
    struct Copy {
        glm::vec2 shift;
        glm::vec4 color;
    };
    static thread_local std::vector<Copy> copies;
    copies.clear();
    if (shadow) copies.push_back({shadow->effectDistance, shadow->effectColor});
    if (outlineWidth > 0.0f)
        for (float radius : {outlineWidth, outlineWidth * 0.5f})
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * 0.785398163f;
                copies.push_back({glm::vec2(std::cos(a), std::sin(a)) * radius, outlineColor});
            }
    // The last pass is the fill. Whole passes run one after another so that no copy covers a
    // neighbouring glyph's fill; with a shadow and an outline there are 17 copies and 18 passes,
    // which multiplies the quads per glyph.
    for (size_t pass = 0; pass <= copies.size(); ++pass) {
        const bool under = pass < copies.size();
        const glm::vec2 shift = under ? copies[pass].shift : glm::vec2(0.0f);
        for (const TextItem& it : layout) {
            float lw = lineWidths[static_cast<size_t>(it.line)];
            float left = horizontal == HorizontalAlign::Left ? r.min.x
                       : horizontal == HorizontalAlign::Right ? r.max.x - lw
                                                              : r.center().x - lw * 0.5f;
            glm::vec2 pen = glm::vec2(left + it.pen.x, top + it.pen.y) + shift;
            // Copies ignore the inline tints and take only the label's alpha, so they fade along
            // with the text.
            glm::vec4 c = under ? copies[pass].color * glm::vec4(1, 1, 1, color.a) : color * it.tint;
            if (it.sprite >= 0) {
                // Inline icons are drawn in the fill pass alone, without shadow or outline.
                if (under) continue;
                size_t n = static_cast<size_t>(it.sprite);
                // An index past the list draws a star, and one without a colour stays white.
                UiIcon icon = n < spriteIcons.size() ? spriteIcons[n] : UiIcon::Star;
                glm::vec4 sc = n < spriteColors.size() ? spriteColors[n] : glm::vec4(1.0f);
                // Centres the icon between ascender and descender; its side is fontSize, leaving
                // 2.5% of that free on either side within the advance.
                float mid = (atlas.ascent() + atlas.descent()) * 0.5f * scale;
                float s = fontSize * 0.5f;
                glm::vec2 centre(pen.x + it.advance * 0.5f, pen.y + mid);
                UiPlacement p = PlaceRect(*rt, {centre - glm::vec2(s), centre + glm::vec2(s)});
                list.quads.push_back(SpriteQuad(UiSprite::Of(icon), p, sc * glm::vec4(1, 1, 1, color.a), clip));
                continue;
            }
            const GlyphInfo& g = atlas.Glyph(it.codepoint);
            // Glyphs without width, such as a usual space, advance the pen in the layout but need
            // no quad.
            if (g.size.x <= 0.0f) continue;
            glm::vec2 mn = pen + g.offset * scale;
            UiPlacement p = PlaceRect(*rt, {mn, mn + g.size * scale});
            UiQuad q;
            q.min = p.min;
            q.max = p.max;
            q.rotation = p.rotation;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            q.color = c;
            q.shape = UiShape::Glyph;
            q.clip = clip;
            list.quads.push_back(q);
        }
    }
}

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r.Field("text", text);
    r.Field("fontSize", fontSize);
    r.Field("outlineWidth", outlineWidth);
    r.Field("outlineColor", outlineColor);
}

}  // namespace engine

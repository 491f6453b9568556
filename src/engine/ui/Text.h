// A text label in the game font: size, colour, alignment, optional word wrap, preferred size,
// and rich text with inline icons (`<sprite=N>`) and colours (`<color=#RRGGBB>` … `</color>`).
#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class HorizontalAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

// One laid-out glyph or inline sprite, in the text rect's local units (pen on the baseline).
struct TextItem {
    uint32_t codepoint = 0;  // 0 for a sprite
    int sprite = -1;
    glm::vec2 pen{0.0f};
    float advance = 0.0f;
    glm::vec4 tint{1.0f};
    int line = 0;
};

class Text : public GraphicT<Text> {
    BEATROLL_COMPONENT(Text)
    Text() { raycastTarget = false; }
    static std::vector<UiIcon> DefaultSpriteIcons();

    std::string text;
    float fontSize = 60.0f;  // canvas units from ascender to descender line
    HorizontalAlign horizontal = HorizontalAlign::Center;
    VerticalAlign vertical = VerticalAlign::Middle;
    bool wordWrap = false;  // break lines at spaces to fit the rect's width
    float lineSpacing = 1.0f;
    // An outline round every glyph, this wide in canvas units (0: none), drawn under the fill
    // and over a Shadow's copy.
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Icons and colours of the `<sprite=N>` indices: 0 coin, 1 gem, 2 watched advertisement.
    std::vector<UiIcon> spriteIcons = DefaultSpriteIcons();
    std::vector<glm::vec4> spriteColors{{1.0f, 0.78f, 0.18f, 1.0f}, {0.33f, 0.78f, 1.0f, 1.0f}, {1.0f, 0.38f, 0.5f, 1.0f}};

    // Width of the widest line without wrapping, and the height of all lines (wrapped if on).
    float preferredWidth();
    float preferredHeight();
    int lineCount();
    // The layout of the current text in the rect (rebuilt only when something changed).
    const std::vector<TextItem>& Layout();

    void Populate(UiDrawList& list, int clip) override;
    void Reflect(Reflector& r) override;

private:
    void Rebuild(float wrapWidth);
    std::vector<TextItem> items;
    std::vector<float> lineWidths;
    std::string laidText;
    float laidSize = -1.0f, laidWrap = -1.0f, laidSpacing = -1.0f;
    HorizontalAlign laidH = HorizontalAlign::Center;
    float widest = 0.0f;
};

}  // namespace engine

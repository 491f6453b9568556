// A sprite drawn in a rect: a rounded panel, circle, ring or one of the atlas icons, tinted,
// with a fill amount for bars and radial timers.
#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

enum class SpriteShape : uint8_t { RoundedRect, Circle, Ring, Icon };
enum class FillMethod : uint8_t { Horizontal, Radial };

struct UiSprite {
    SpriteShape shape = SpriteShape::RoundedRect;
    float cornerRadius = 0.0f;  // canvas units (RoundedRect)
    float thickness = 12.0f;    // canvas units (Ring)
    UiIcon icon = UiIcon::Coin; // (Icon)

    static UiSprite Panel(float radius) { return {SpriteShape::RoundedRect, radius, 0.0f, UiIcon::Coin}; }
    static UiSprite Disc() { return {SpriteShape::Circle, 0.0f, 0.0f, UiIcon::Coin}; }
    static UiSprite RingOf(float thickness) { return {SpriteShape::Ring, 0.0f, thickness, UiIcon::Coin}; }
    static UiSprite Of(UiIcon icon) { return {SpriteShape::Icon, 0.0f, 0.0f, icon}; }
};

class Image : public GraphicT<Image> {
    BEATROLL_COMPONENT(Image)
    UiSprite sprite;
    float fillAmount = 1.0f;  // [0, 1]
    FillMethod fillMethod = FillMethod::Horizontal;
    bool preserveAspect = true;  // icons keep their square shape

    void Populate(UiDrawList& list, int clip) override;
    void Reflect(Reflector& r) override;
};

// Fills a quad for a sprite over a screen placement (shared with shadows and particles).
UiQuad SpriteQuad(const UiSprite& sprite, const UiPlacement& p, glm::vec4 color, int clip);

}  // namespace engine

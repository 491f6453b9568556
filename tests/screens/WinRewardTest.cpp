// The win's reward label as the HUD builds it: readable over any road, number and coin whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/UiDrawList.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/scene/GameplayHud.h"
#include "game/ui/WinningTwo.h"
#include "ui/UiFixture.h"

namespace {

// Relative luminance of an sRGB colour, and the contrast ratio of two (as for text).
float Luminance(glm::vec3 c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(glm::vec3 a, glm::vec3 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
bool Inside(const engine::UiQuad& q, const engine::UiRect& r) {
    return q.min.x >= r.min.x && q.max.x <= r.max.x && q.min.y >= r.min.y && q.max.y <= r.max.y;
}

class WinRewardTest : public UiTest {};

}  // namespace

// The reward stands on a pill of its own: the number's glyphs and the coin lie wholly on it,
// and the number's colour stands at least 4.5 : 1 against the pill, taken over black where
// the pill lets some through.
TEST_F(WinRewardTest, RewardReadsOnAPillWideEnoughForNumberAndCoin) {
    game::GameplayHud::Build();
    Frames(1);
    game::WinningTwo* pop = game::WinningTwo::instance;
    ASSERT_NE(pop, nullptr);
    pop->Pop();
    engine::Text* text = pop->text.Get();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->text, "10<sprite=0>");

    // The pill: the image under the label, on the label's object or one above it.
    engine::Image* pill = nullptr;
    for (engine::Transform* t = text->transform(); t && !pill; t = t->parent()) pill = t->gameObject()->GetComponent<engine::Image>();
    ASSERT_NE(pill, nullptr) << "the reward has no pill under it";
    const engine::UiRect pillRect = pill->rectTransform()->ScreenRect();

    engine::UiDrawList list;
    text->Populate(list, -1);
    std::vector<engine::UiQuad> digits, coins;
    for (const engine::UiQuad& q : list.quads) {
        if (q.color == text->color) digits.push_back(q);
        else if (q.color == text->spriteColors[0]) coins.push_back(q);
    }
    ASSERT_EQ(digits.size(), 2u);
    ASSERT_EQ(coins.size(), 1u);
    for (const engine::UiQuad& q : digits) EXPECT_TRUE(Inside(q, pillRect)) << "a digit reaches off the pill at x " << q.min.x;
    EXPECT_TRUE(Inside(coins[0], pillRect)) << "the coin reaches off the pill";

    const glm::vec3 ground = glm::vec3(pill->color) * pill->color.a;
    EXPECT_GE(Contrast(glm::vec3(text->color), ground), 4.5f);
}

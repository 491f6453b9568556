// Small builders the scene code composes screens from: a rect under a parent, a rect that
// fills its parent, an image and a text on a rect. One place, so every screen is made alike.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game::UiBuild {

// The game's UI palette: dark ink for text and icons, the coral accent, the soft panel tint,
// the sky blue and the green of "go" buttons.
inline constexpr glm::vec4 ink{0.16f, 0.18f, 0.3f, 1.0f};
inline constexpr glm::vec4 accent{1.0f, 0.42f, 0.36f, 1.0f};
inline constexpr glm::vec4 soft{0.93f, 0.95f, 0.99f, 1.0f};
inline constexpr glm::vec4 sky{0.45f, 0.68f, 0.96f, 1.0f};
inline constexpr glm::vec4 green{0.3f, 0.78f, 0.45f, 1.0f};
// The outline of white text over the sky: dark enough to stand 17:1 against the white fill,
// 5 canvas units wide (at the 1080 reference width).
inline constexpr glm::vec4 textOutline{0.1f, 0.12f, 0.25f, 1.0f};
inline constexpr float textOutlineWidth = 5.0f;
// The floating balances (coin and gem pills, top left) fill the screen's top this deep, in
// canvas units; what sticks to the top of a scrolled list stands below it.
inline constexpr float balancesBandDepth = 276.0f;
inline constexpr float balancesBandGap = 24.0f;
// The options panel's backdrop; a shade in it over a button says the button rests.
inline constexpr glm::vec4 dim{0.05f, 0.07f, 0.15f, 0.35f};

// A rect with its anchors, anchored position, size and pivot.
inline engine::RectTransform* Rect(const std::string& name, engine::Transform* parent, glm::vec2 anchorMin,
                                   glm::vec2 anchorMax, glm::vec2 pos, glm::vec2 size,
                                   glm::vec2 pivot = {0.5f, 0.5f}) {
    engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// A rect covering its parent.
inline engine::RectTransform* Stretch(const std::string& name, engine::Transform* parent) {
    return Rect(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

inline engine::Image* Img(engine::RectTransform* rt, engine::UiSprite sprite, glm::vec4 color, bool raycast = false) {
    auto* img = rt->gameObject()->AddComponent<engine::Image>();
    img->sprite = sprite;
    img->color = color;
    img->raycastTarget = raycast;
    return img;
}

inline engine::Text* Txt(engine::RectTransform* rt, const std::string& s, float size, glm::vec4 color,
                         engine::HorizontalAlign h = engine::HorizontalAlign::Center) {
    auto* t = rt->gameObject()->AddComponent<engine::Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    t->horizontal = h;
    return t;
}

// A hidden shade over the whole of `rt`, in the backdrop's tint and the given corner radius,
// drawn over its other children. With `blocks` it takes the presses meant for those children
// (their buttons are its siblings, so none reaches them); otherwise presses pass to `rt`.
inline engine::GameObject* Shade(engine::RectTransform* rt, float radius, bool blocks = false) {
    engine::RectTransform* shade = Stretch("Shade", rt);
    Img(shade, engine::UiSprite::Panel(radius), dim, blocks);
    shade->SetAsLastSibling();
    shade->gameObject()->SetActive(false);
    return shade->gameObject();
}

}  // namespace game::UiBuild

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

}  // namespace game::UiBuild

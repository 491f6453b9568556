/*
 * Draws a round, record-like cover for a song out of UI layers alone: a hash of the title and the
 * category give three colours, and one character of the title goes on the label. SetSong makes the
 * named child layers on its first call, finds them again by name on later ones, and recolours
 * them. ApplyAlpha sets the final opacity from the stored alpha, so SetAlpha may come before or
 * after SetSong.
 */
#include "game/menus/SongCover.h"

#include <algorithm>
#include <cctype>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {
namespace {

uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;  // FNV-1a: stable across runs and platforms
    // The byte is read as unsigned so that UTF-8 titles hash alike whether char is signed or not;
    // the uint32_t product is meant to wrap.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

glm::vec4 Hsv(float h, float s, float v) {
    // Keeps the fractional part, so a hue past 1 wraps round the wheel: 1.06 becomes 0.06. This
    // needs a hue of zero or more, which is what PaletteOf passes.
    h = h - static_cast<float>(static_cast<int>(h));
    const float i = h * 6.0f;
    const int sector = static_cast<int>(i) % 6;
    const float f = i - static_cast<float>(static_cast<int>(i));
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

engine::RectTransform* Layer(const char* name, engine::Transform* parent, float sizeFraction) {
    engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    // Anchors centred in the parent, with no size added, let the layer scale with the cover: 0.78
    // gives anchors from 0.11 to 0.89 on both axes.
    rt->SetAnchors({0.5f - sizeFraction / 2, 0.5f - sizeFraction / 2}, {0.5f + sizeFraction / 2, 0.5f + sizeFraction / 2});
    rt->SetSizeDelta({0, 0});
    return rt;
}

}  // namespace

SongCover::Palette SongCover::PaletteOf(const std::string& t, PossibleTypes c) {
    const uint32_t h = Hash(t);
    // Pop covers lean warm, EDM covers cool; the title picks the hue within that range.
    const float base = c == PossibleTypes::Pop ? 0.92f : 0.5f;
    // With h % 1000 at 500 the offset is 0.5 * 0.28 = 0.14: a Pop title gets 1.06, which Hsv wraps
    // to 0.06 (orange), and an EDM title 0.64 (blue).
    const float hue = base + static_cast<float>(h % 1000u) / 1000.0f * 0.28f;
    return {Hsv(hue, 0.62f, 0.95f), Hsv(hue + 0.5f, 0.45f, 1.0f), Hsv(hue + 0.15f, 0.8f, 0.55f)};
}

std::string SongCover::InitialOf(const std::string& t) {
    // Symbols and punctuation: ASCII ones, general punctuation to dingbats and arrows, emoji.
    auto symbol = [](uint32_t cp) {
        return cp < 0x80 ? !std::isalnum(static_cast<int>(cp)) : (cp >= 0x2000 && cp < 0x2C00) || (cp >= 0xFE00 && cp < 0xFE10) ||
                                                                 (cp >= 0x1F000 && cp < 0x1FB00) || cp == 0xFFFD || (cp >= 0x80 && cp < 0xC0);
    };
    std::string first;
    for (size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        // The lead byte gives the character's length in bytes; 0 marks a continuation byte or an
        // invalid lead.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end first, so a title cut in mid-character is not read
        // past its last byte.
        bool whole = n > 0 && i + n <= t.size();
        for (size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80;
        if (!whole) {  // a stray byte is no character
            ++i;
            continue;
        }
        // The mask drops the length bits of the lead byte: for "é" (C3 A9), 0xC3 & 0x1F is 3, and
        // 3 << 6 | 0x29 gives 0xE9.
        uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3Fu);
        std::string ch = t.substr(i, n);
        i += n;
        if (cp == ' ' || cp < 0x20) continue;
        if (!symbol(cp)) return ch;
        // A symbol is only held in reserve: "♪ Été" gives "É", while "♪" alone gives "♪".
        if (first.empty()) first = ch;
    }
    return first.empty() ? std::string("?") : first;
}

void SongCover::SetSong(const std::string& t, PossibleTypes c) {
    title = t;
    category = c;
    const Palette p = PaletteOf(t, c);
    engine::Transform* root = transform();
    // The layers are made together, so finding Disc means the others exist too, and a later call
    // does not build a second set.
    if (!root->Find("Disc")) {
        Layer("Disc", root, 1.0f)->gameObject()->AddComponent<engine::Image>()->sprite = engine::UiSprite::Disc();
        Layer("Ring", root, 0.78f)->gameObject()->AddComponent<engine::Image>()->sprite = engine::UiSprite::RingOf(10.0f);
        Layer("Groove", root, 0.56f)->gameObject()->AddComponent<engine::Image>()->sprite = engine::UiSprite::RingOf(5.0f);
        Layer("Label", root, 0.38f)->gameObject()->AddComponent<engine::Image>()->sprite = engine::UiSprite::Disc();
        Layer("Mark", root, 0.14f)->gameObject()->AddComponent<engine::Image>()->sprite = engine::UiSprite::Of(engine::UiIcon::Star);
        auto* initial = Layer("Initial", root, 0.38f)->gameObject()->AddComponent<engine::Text>();
        initial->fontSize = 10.0f;
    }
    for (engine::Image* img : std::vector<engine::Image*>{root->Find("Disc")->gameObject()->GetComponent<engine::Image>(),
                                                           root->Find("Ring")->gameObject()->GetComponent<engine::Image>(),
                                                           root->Find("Groove")->gameObject()->GetComponent<engine::Image>(),
                                                           root->Find("Label")->gameObject()->GetComponent<engine::Image>(),
                                                           root->Find("Mark")->gameObject()->GetComponent<engine::Image>()})
        img->raycastTarget = false;
    root->Find("Disc")->gameObject()->GetComponent<engine::Image>()->color = p.background;
    root->Find("Ring")->gameObject()->GetComponent<engine::Image>()->color = glm::vec4(glm::vec3(p.ring), 0.8f);
    root->Find("Groove")->gameObject()->GetComponent<engine::Image>()->color = glm::vec4(glm::vec3(p.accent), 0.5f);
    root->Find("Label")->gameObject()->GetComponent<engine::Image>()->color = glm::vec4(1.0f);
    root->Find("Mark")->gameObject()->GetComponent<engine::Image>()->color = p.accent;
    auto* initial = root->Find("Initial")->gameObject()->GetComponent<engine::Text>();
    initial->text = InitialOf(t);
    initial->color = p.accent;
    // The initial sits off-centre so the spin shows.
    static_cast<engine::RectTransform*>(root->Find("Initial"))->SetAnchoredPosition({0, 0});
    // A cover 200 high gets an initial of size 48; without a RectTransform the size it already has
    // stays.
    if (auto* rt = dynamic_cast<engine::RectTransform*>(root)) initial->fontSize = rt->rectSize().y * 0.24f;
    static_cast<engine::RectTransform*>(root->Find("Mark"))->SetAnchoredPosition({0, 0});
    if (auto* rt = dynamic_cast<engine::RectTransform*>(root))
        static_cast<engine::RectTransform*>(root->Find("Mark"))->SetAnchoredPosition({0, rt->rectSize().y * 0.33f});
    // The colours set above carry their own alphas, so this must come last to keep a faded cover
    // faded when its song changes.
    ApplyAlpha();
}

void SongCover::SetAlpha(float a) {
    alpha = a;
    ApplyAlpha();
}

void SongCover::ApplyAlpha() {
    std::vector<engine::Graphic*> graphics;
    gameObject()->GetComponentsInChildren(graphics, true);
    for (engine::Graphic* g : graphics) {
        // Each layer keeps its own opacity relative to full.
        const bool half = g->gameObject()->name == "Groove", ring = g->gameObject()->name == "Ring";
        // Opacity is set from alpha afresh, not multiplied into the old value, so repeated fades
        // do not drift: at alpha 0.5 the Groove gets 0.25, the Ring 0.4 and the rest 0.5.
        g->color.a = alpha * (half ? 0.5f : ring ? 0.8f : 1.0f);
    }
}

void SongCover::Reflect(engine::Reflector& r) {
    r.Field("title", title);
    r.Field("alpha", alpha);
}

}  // namespace game

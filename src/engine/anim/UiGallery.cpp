/*
 * Builds a fixed demo screen in code: a canvas with a background, a title, four panels of sample
 * widgets and a particle burst. Registration only stores a build step, and the objects come into
 * being when the scene manager runs it. Small helpers create a placed rect and attach an image or
 * text to it, and the builder nests their results, parent before child. Positions are plain
 * numbers, so moving or resizing one element means checking its neighbours by hand.
 */
#include "engine/anim/UiGallery.h"

#include <array>
#include <fmt/format.h>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Indexed by UiIcon value, so the order must follow the enum. A surplus name does not compile, but
// a missing one leaves a null pointer at the end, which the label and object names would then
// read.
constexpr std::array<const char*, static_cast<size_t>(UiIcon::Count)> iconNames = {
    "Coin", "Gem", "AdVideo", "Play", "Pause", "Home", "Restart", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
    "Gear", "Lock", "Tick", "Close", "Star"};

const glm::vec4 ink{0.16f, 0.18f, 0.3f, 1.0f};
const glm::vec4 accent{1.0f, 0.42f, 0.36f, 1.0f};
const glm::vec4 sky{0.45f, 0.68f, 0.96f, 1.0f};

// Where the two anchors differ on an axis, size is added to the span between them: 0 fills it and
// -40 leaves 20 on each side around a centred pivot. Where they coincide, size is the plain
// extent. The cast relies on the object having been created with a RectTransform as its transform.
RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                    glm::vec2 pos, glm::vec2 size) {
    GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}
// A rect hanging from the parent's top-left corner.
RectTransform* TopLeft(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
    // Callers count y downwards from the parent's top edge, while anchored y grows upwards, hence
    // the sign change: (40, 190) is stored as (40, -190).
    return Rect(name, parent, {0, 1}, {0, 1}, {0, 1}, {pos.x, -pos.y}, size);
}
Image* AddImage(RectTransform* rt, UiSprite sprite, glm::vec4 color) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->sprite = sprite;
    img->color = color;
    return img;
}
Text* AddText(RectTransform* rt, const std::string& s, float size, glm::vec4 color, HorizontalAlign h = HorizontalAlign::Center) {
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    t->horizontal = h;
    return t;
}
RectTransform* Panel(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
    RectTransform* rt = TopLeft(name, parent, pos, size);
    AddImage(rt, UiSprite::Panel(40.0f), glm::vec4(1.0f))->raycastTarget = false;
    rt->gameObject()->AddComponent<Shadow>();
    return rt;
}

}  // namespace

// The index is not range-checked: it must lie from 0 up to, but not including, UiIcon::Count.
std::string UiGallery::IconObjectName(int icon) { return fmt::format("Icon.{}", iconNames[static_cast<size_t>(icon)]); }

void UiGallery::Register() {
    if (SceneManager::Has(sceneName)) return;
    // The step drops the canvas pointer Build returns, as the objects belong to the scene by then.
    SceneManager::Register(sceneName, [](SceneBuild& build) { build.AddStep(1.0f, [] { Build(); }); });
}

GameObject* UiGallery::Build() {
    GameObject* canvasGo = GameObject::CreateWith<RectTransform>("GalleryCanvas");
    canvasGo->AddComponent<Canvas>();
    Transform* root = canvasGo->transform();

    AddImage(Rect("Background", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), UiSprite::Panel(0.0f), sky)->raycastTarget = false;
    AddText(TopLeft("Title", root, {60, 50}, {960, 110}), "Beatroll UI", 96.0f, glm::vec4(1.0f));

    // Icons: every icon of the set with its name.
    RectTransform* icons = Panel("IconPanel", root, {40, 190}, {1000, 560});
    for (int i = 0; i < static_cast<int>(UiIcon::Count); ++i) {
        glm::vec2 cell(30.0f + static_cast<float>(i % 6) * 160.0f, 30.0f + static_cast<float>(i / 6) * 175.0f);
        RectTransform* ic = TopLeft(IconObjectName(i), icons, cell + glm::vec2(20, 0), {110, 110});
        glm::vec4 c = i == 0 ? glm::vec4(1.0f, 0.78f, 0.18f, 1.0f) : i == 1 ? glm::vec4(0.33f, 0.78f, 1.0f, 1.0f) : i == 2 ? accent : ink;
        AddImage(ic, UiSprite::Of(static_cast<UiIcon>(i)), c)->raycastTarget = false;
        AddText(TopLeft(fmt::format("IconLabel.{}", iconNames[static_cast<size_t>(i)]), icons, cell + glm::vec2(-10, 118), {170, 34}),
                iconNames[static_cast<size_t>(i)], 26.0f, ink);
    }

    // Texts: prices with inline sprites, alignments, a wrapped paragraph.
    RectTransform* texts = Panel("TextPanel", root, {40, 780}, {1000, 330});
    // The three price boxes share one line without overlapping: they span 30 to 480, 500 to 720
    // and 740 to 970 of the panel's 1000.
    AddText(TopLeft("Price", texts, {30, 25}, {450, 80}), "250<sprite=0>", 70.0f, ink, HorizontalAlign::Left);
    AddText(TopLeft("GemPrice", texts, {500, 25}, {220, 80}), "12<sprite=1>", 70.0f, ink, HorizontalAlign::Left);
    AddText(TopLeft("AdPrice", texts, {740, 25}, {230, 80}), "1<sprite=2>", 70.0f, ink, HorizontalAlign::Right);
    Text* para = AddText(TopLeft("Paragraph", texts, {30, 130}, {940, 180}),
                         "Steer the ball on the beat. <color=#FF6B5C>Coins</color> and gems wait on every second beat.", 44.0f,
                         ink, HorizontalAlign::Left);
    para->wordWrap = true;
    para->vertical = VerticalAlign::Top;

    // Controls: slider, bars, radial fill, rings, buttons, raw image.
    RectTransform* controls = Panel("ControlPanel", root, {40, 1140}, {480, 560});
    RectTransform* track = TopLeft("Slider", controls, {40, 50}, {400, 36});
    AddImage(track, UiSprite::Panel(18.0f), glm::vec4(0.86f, 0.89f, 0.95f, 1.0f));
    RectTransform* fill = Rect("Fill", track, {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    AddImage(fill, UiSprite::Panel(18.0f), accent)->raycastTarget = false;
    // Its x anchors coincide, so 60 is the width; its y anchors span the 36-high track, so 24 is
    // added to give 60. The disc therefore stays round.
    RectTransform* handle = Rect("Handle", track, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {60, 24});
    AddImage(handle, UiSprite::Disc(), glm::vec4(1.0f))->raycastTarget = false;
    handle->gameObject()->AddComponent<Shadow>()->blur = 10.0f;
    auto* slider = track->gameObject()->AddComponent<Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    // Set after both rects are assigned, so the slider already knows its fill and handle when the
    // value changes. The 0.5 anchors above are only starting positions.
    slider->SetValue(0.65f);
    for (int i = 0; i < 3; ++i) {
        RectTransform* bar = TopLeft(fmt::format("Bar.{}", i), controls, {40, 130.0f + 50.0f * static_cast<float>(i)}, {400, 28});
        AddImage(bar, UiSprite::Panel(14.0f), glm::vec4(0.9f, 0.92f, 0.96f, 1.0f));
        RectTransform* barFill = Rect("Fill", bar, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        Image* f = AddImage(barFill, UiSprite::Panel(14.0f), glm::vec4(0.3f, 0.8f, 0.45f, 1.0f));
        // The three bars show 0.25, 0.625 and 1.0, covering a partly filled and a full bar.
        f->fillAmount = 0.25f + 0.375f * static_cast<float>(i);
    }
    Image* radial = AddImage(TopLeft("Radial", controls, {40, 300}, {130, 130}), UiSprite::Disc(), accent);
    radial->fillMethod = FillMethod::Radial;
    radial->fillAmount = 0.7f;
    AddImage(TopLeft("Ring", controls, {190, 300}, {130, 130}), UiSprite::RingOf(14.0f), ink);
    auto* raw = TopLeft("RawImage", controls, {340, 300}, {110, 130})->gameObject()->AddComponent<RawImage>();
    raw->color = glm::vec4(0.98f, 0.85f, 0.4f, 1.0f);
    RectTransform* play = TopLeft("PlayButton", controls, {40, 450}, {400, 90});
    AddImage(play, UiSprite::Panel(45.0f), accent);
    play->gameObject()->AddComponent<Shadow>();
    play->gameObject()->AddComponent<Button>();
    AddText(Rect("Label", play, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), "PLAY", 60.0f, glm::vec4(1.0f));

    // A masked scroll view of rows.
    RectTransform* listPanel = Panel("ListPanel", root, {560, 1140}, {480, 560});
    RectTransform* view = Rect("ScrollView", listPanel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    AddImage(view, UiSprite::Panel(24.0f), glm::vec4(0.94f, 0.95f, 0.98f, 1.0f));
    view->gameObject()->AddComponent<Mask>();
    // Twelve rows at a pitch of 100 plus 20 at the top make 1220, against a view 520 high (560 -
    // 40), so there is something to scroll. The 12 here and in the loop below must change
    // together.
    RectTransform* content = Rect("Content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 12 * 100.0f + 20});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    for (int i = 0; i < 12; ++i) {
        // Row 11 starts 1120 down and is 84 high, so it ends at 1204, inside the content's 1220.
        RectTransform* row = Rect(fmt::format("Row.{}", i), content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20.0f - 100.0f * static_cast<float>(i)}, {-40, 84});
        AddImage(row, UiSprite::Panel(20.0f), i % 2 ? glm::vec4(1.0f) : glm::vec4(0.99f, 0.93f, 0.9f, 1.0f));
        row->gameObject()->AddComponent<Button>();
        // The row is 400 wide, so the text is 360 wide with its centre moved 20 right: it runs
        // from 40 to the row's right edge, leaving the indent on the left.
        AddText(Rect("Name", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {20, 0}, {-40, 0}), fmt::format("Song {}", i + 1), 44.0f, ink,
                HorizontalAlign::Left);
        AddImage(Rect("Lock", row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {56, 56}), UiSprite::Of(i < 3 ? UiIcon::Tick : UiIcon::Lock),
                 i < 3 ? glm::vec4(0.3f, 0.75f, 0.4f, 1.0f) : ink)->raycastTarget = false;
    }

    // Fireworks over the title.
    RectTransform* fx = Rect("Fireworks", root, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {300, -110}, {10, 10});
    auto* ps = fx->gameObject()->AddComponent<ParticleSystem>();
    ps->burst.count = 40;
    // Equal limits give each particle the same 30 s life, so the burst stays on screen long enough
    // to be captured.
    ps->burst.lifetimeMin = ps->burst.lifetimeMax = 30.0f;
    ps->burst.speedMin = 60.0f;
    ps->burst.speedMax = 160.0f;
    ps->burst.gravity = {0, 0};
    ps->Play();
    // All particles start at one point, so a single step spreads them before the first frame. With
    // the default drag of 1.5 the speed is cut to a quarter first, so they move 7.5 to 20 units.
    ps->Step(0.5f);
    return canvasGo;
}

}  // namespace engine

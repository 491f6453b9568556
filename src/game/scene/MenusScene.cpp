#include "game/scene/MenusScene.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>

#include "engine/anim/AnimationEvents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/UiBuild.h"
#include "game/menus/AudioCalibration.h"
#include "game/menus/BallField.h"
#include "game/menus/BallSkins.h"
#include "game/menus/BallsBuyersMover.h"
#include "game/menus/BallsMenu.h"
#include "game/menus/BuyersMenu.h"
#include "game/menus/MusicSelection.h"
#include "game/menus/MenuPacing.h"
#include "game/menus/OptionsMenu.h"
#include "game/menus/QualityOptions.h"
#include "game/menus/SongCover.h"
#include "game/ui/RotatingCover.h"
#include "game/ui/TopCover.h"
#include "game/ui/KeepInMenu.h"
#include "game/ui/MainMenu.h"
#include "game/ui/StaticMask.h"
#include "game/ui/VirtualAnchorer.h"
#include "game/menus/SongField.h"
#include "game/menus/YouSure.h"
#include "game/scene/ServiceSetup.h"
#include "game/ui/ButtonField.h"
#include "game/ui/KeyControl.h"
#include "game/ui/ScrollRectButton.h"

namespace game {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Transform;

using UiBuild::accent;
using UiBuild::ink;
using UiBuild::sky;
using UiBuild::soft;

// A rect placed at one anchor point of its parent (its centre by default).
RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size, glm::vec2 anchor = {0.5f, 0.5f}) {
    return UiBuild::Rect(name, parent, anchor, anchor, pos, size);
}
using UiBuild::Img;
using UiBuild::Stretch;
using UiBuild::Txt;
RectTransform* Panel(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size, float radius = 40.0f) {
    RectTransform* rt = Rect(name, parent, pos, size);
    Img(rt, engine::UiSprite::Panel(radius), glm::vec4(1.0f));
    rt->gameObject()->AddComponent<engine::Shadow>();
    return rt;
}
// A pill button with a label; the label's text object is returned through `label`.
ButtonField* PillButton(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size, const std::string& text,
                        glm::vec4 color, glm::vec4 textColor, engine::Text** label = nullptr) {
    RectTransform* rt = Rect(name, parent, pos, size);
    Img(rt, engine::UiSprite::Panel(size.y / 2), color, true);
    rt->gameObject()->AddComponent<engine::Shadow>()->blur = 14.0f;
    engine::Text* t = Txt(Stretch("Label", rt), text, size.y * 0.48f, textColor);
    if (label) *label = t;
    return rt->gameObject()->AddComponent<ButtonField>();
}
ButtonField* IconButton(const std::string& name, Transform* parent, glm::vec2 pos, engine::UiIcon icon, glm::vec4 iconColor,
                        glm::vec2 anchor = {0.5f, 0.5f}) {
    RectTransform* rt = Rect(name, parent, pos, {130, 130}, anchor);
    Img(rt, engine::UiSprite::Disc(), glm::vec4(1.0f), true);
    rt->gameObject()->AddComponent<engine::Shadow>()->blur = 14.0f;
    Img(Rect("Icon", rt, {0, 0}, {70, 70}), engine::UiSprite::Of(icon), iconColor);
    return rt->gameObject()->AddComponent<ButtonField>();
}

std::shared_ptr<const engine::AnimatorController> Controller(const char* file) {
    const std::string& dir = engine::Application::Options().assetsDir;
    if (dir.empty()) return nullptr;  // no asset folder (unit tests): panels show and hide without motion
    std::string error;
    auto c = engine::AnimatorController::Load(fmt::format("{}/ui/menus/{}", dir, file), error);
    if (!c) engine::Log::Info("{}", error);
    return c;
}
engine::Animator* Animate(GameObject* go, const char* file) {
    auto* a = go->AddComponent<engine::Animator>();
    a->controller = Controller(file);
    a->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    return a;
}

// ---- The song screen --------------------------------------------------------------------

SongField* MakeSongField(Transform* holder) {
    RectTransform* rt = Rect("SongField", holder, {0, 0}, {960, 160});
    Img(rt, engine::UiSprite::Panel(36.0f), glm::vec4(1.0f), true);
    rt->gameObject()->AddComponent<engine::Shadow>()->blur = 16.0f;
    auto* field = rt->gameObject()->AddComponent<SongField>();
    rt->gameObject()->AddComponent<ScrollRectButton>();
    rt->gameObject()->AddComponent<ButtonField>();
    RectTransform* cover = Rect("Cover", rt, {-390, 0}, {440, 440});
    cover->SetLocalScale(glm::vec3(120.0f / 440.0f));
    field->coverImage = cover->gameObject()->AddComponent<SongCover>();
    cover->gameObject()->AddComponent<RotatingCover>();
    field->nameText = Txt(Rect("Name", rt, {-40, 0}, {560, 80}), "", 50.0f, ink, engine::HorizontalAlign::Left);
    RectTransform* cost = Rect("Cost", rt, {350, 0}, {190, 90});
    Img(cost, engine::UiSprite::Panel(45.0f), glm::vec4(1.0f, 0.93f, 0.9f, 1.0f));
    Txt(Stretch("Price", cost), "", 46.0f, accent);
    field->cost = cost->gameObject();
    RectTransform* tick = Rect("Tick", rt, {390, 0}, {80, 80});
    field->tick = Img(tick, engine::UiSprite::Of(engine::UiIcon::Tick), glm::vec4(0.55f, 0.6f, 0.7f, 1.0f));
    tick->gameObject()->SetActive(false);
    // The preparation's ring round the cover: a faint track and its fill.
    RectTransform* ring = Rect("PreparingRing", rt, {-390, 0}, {134, 134});
    Img(ring, engine::UiSprite::RingOf(8.0f), glm::vec4(ink.r, ink.g, ink.b, 0.18f));
    engine::Image* fill = Img(Stretch("Fill", ring), engine::UiSprite::RingOf(8.0f), accent);
    fill->fillMethod = engine::FillMethod::Radial;
    fill->fillAmount = 0.0f;
    field->ring = ring->gameObject();
    field->ringFill = fill;
    ring->gameObject()->SetActive(false);
    return field;
}

ButtonField* MakeCategoryButton(Transform* strip) {
    RectTransform* rt = Rect("CategoryButton", strip, {0, 0}, {100, 100});
    Img(rt, engine::UiSprite::Panel(20.0f), glm::vec4(1, 1, 1, 0), true);
    return rt->gameObject()->AddComponent<ButtonField>();
}

MusicSelection* BuildMusicSelection(Transform* canvas, std::vector<Song> songs) {
    // The strip that slides the song screen aside while a shop or the options are open.
    RectTransform* strip = Stretch("MainMenu", canvas);
    strip->gameObject()->AddComponent<MainMenu>();
    RectTransform* root = Stretch("MusicSelection", strip);
    // The menu's "In" and "Out" fade the whole song screen, not one graphic of it.
    root->gameObject()->AddComponent<engine::CanvasGroup>();
    Img(Stretch("Background", root), engine::UiSprite::Panel(0.0f), sky);
    RectTransform* view = Stretch("ScrollView", root);
    // Takes the drags that start between two entries or beside them, so the list scrolls from anywhere.
    Img(view, engine::UiSprite::Panel(0.0f), glm::vec4(0.0f), true);
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    RectTransform* content = Rect("Content", view, {0, 0}, {1080, 1920});
    scroll->content = content;
    RectTransform* parent = Rect("Parent", content, {0, -960}, {1080, 10}, {0.5f, 1.0f});
    // A screen-sized rect level with the content's top holds the static mask, whose child
    // carries a stand-in for `parent` (top-anchored the same way) under which the entries hang.
    RectTransform* anchorerRt = Rect("VirtualAnchorer", content, {0, 0}, {1080, 1920});
    anchorerRt->SetAsFirstSibling();
    anchorerRt->gameObject()->AddComponent<VirtualAnchorer>()->rt = anchorerRt;
    RectTransform* maskRt = Stretch("StaticMask", anchorerRt);
    Img(maskRt, engine::UiSprite::Panel(0.0f), glm::vec4(1.0f))->SetEnabled(false);
    maskRt->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
    maskRt->gameObject()->GetComponent<engine::Mask>()->SetEnabled(false);
    auto* staticMask = maskRt->gameObject()->AddComponent<StaticMask>();
    RectTransform* moving = Stretch("KeepMovingPlease", maskRt);
    staticMask->keepMovingPlease = moving;
    RectTransform* holdersParent = Rect("HoldersParent", moving, {0, -960}, {1080, 10}, {0.5f, 1.0f});

    auto* menu = root->gameObject()->AddComponent<MusicSelection>();
    MenusScene::askingMenus.songs = menu;
    menu->objectType = "music";
    // The player's own music gets a page when there is some.
    if (std::any_of(songs.begin(), songs.end(), [](const Song& s) { return s.category == PossibleTypes::Yours; }))
        menu->types.push_back(PossibleTypes::Yours);
    menu->allSongs = std::move(songs);
    // The menu's "In" ends by putting the still picture of the world behind it.
    engine::AnimationEvents::Register<MusicSelection>("InThroughAnimation",
                                                      [](MusicSelection& m, const engine::AnimEvent&) { m.InThroughAnimation(); });
    menu->anim = Animate(root->gameObject(), "menu.json");
    menu->scrollRect = scroll;
    menu->scrollContainer = content;
    menu->parent = parent;
    menu->holdersParent = holdersParent;
    menu->virtualAnchorer = anchorerRt->gameObject()->GetComponent<VirtualAnchorer>();
    scroll->onValueChanged.AddListener([m = engine::Handle<StaticMask>(staticMask)](glm::vec2) { if (m) m->UpdateMe(); });
    menu->canvas = canvas->gameObject()->GetComponent<engine::Canvas>();
    menu->songFieldPref = MakeSongField;
    menu->categoryButtonPrefab = MakeCategoryButton;

    // The cover with its rings and flight, the song's name and PLAY each fade out as the list
    // scrolls them up towards the balances. The cover's group stands where `parent` does, so
    // the flight keeps parent's units.
    RectTransform* block = Rect("CoverBlock", parent, {0, 0}, {1080, 10});
    scroll->onValueChanged.AddListener([m = engine::Handle<MusicSelection>(menu)](glm::vec2) { if (m) m->FadeTopParts(); });
    RectTransform* top = Rect("TopCover", block, {0, 560}, {440, 440});
    top->gameObject()->AddComponent<engine::Shadow>()->blur = 30.0f;
    auto* topDrawing = top->gameObject()->AddComponent<SongCover>();
    top->gameObject()->AddComponent<RotatingCover>();
    auto* topCover = top->gameObject()->AddComponent<TopCover>();
    topCover->img = [c = engine::Handle<SongCover>(topDrawing)](float a) { if (c) c->SetAlpha(a); };
    // A ring: a white disc a little larger than the cover, pulsing from half to 1.3 times its size.
    topCover->whiteShadowCoverPref = [](Transform* p) -> engine::Graphic* {
        return Img(Rect("WhiteShadowCover", p, {0, 0}, {640, 640}), engine::UiSprite::Disc(), glm::vec4(1, 1, 1, 0));
    };
    menu->topCover = top->gameObject();
    RectTransform* fly = Rect("NewCover", block, {0, 0}, {440, 440});
    fly->gameObject()->AddComponent<SongCover>();
    fly->gameObject()->AddComponent<RotatingCover>();
    fly->gameObject()->SetActive(false);
    menu->newCover = fly;
    menu->songName = Txt(Rect("SongName", parent, {0, 290}, {1000, 90}), "", 68.0f, glm::vec4(1.0f));
    ButtonField* play = PillButton("PlayButton", parent, {0, 165}, {420, 130}, "PLAY", accent, glm::vec4(1.0f));
    menu->topParts = {
        {.group = block->gameObject()->AddComponent<engine::CanvasGroup>(), .leading = top, .fromMiddle = true},
        {.group = menu->songName->gameObject()->AddComponent<engine::CanvasGroup>(), .leading = menu->songName->rectTransform()},
        {.group = play->gameObject()->AddComponent<engine::CanvasGroup>(), .leading = dynamic_cast<RectTransform*>(play->transform())},
    };
    play->gameObject()->AddComponent<ScrollRectButton>();
    menu->bfsForStartingGame = {play};
    // The mark beside the song the arrow keys point at.
    RectTransform* focus = Rect("KeyFocus", parent, {-458, 0}, {18, 124});
    Img(focus, engine::UiSprite::Panel(9.0f), accent);
    focus->gameObject()->SetActive(false);
    menu->focusRing = focus;
    KeyControl::Bind(play, KeyRole::Confirm);
    menu->scrbForStartingGame = {play->gameObject()->GetComponent<ScrollRectButton>()};

    RectTransform* line = Rect("Line", parent, {0, 30}, {1080, 140});
    Img(line, engine::UiSprite::Panel(0.0f), glm::vec4(1, 1, 1, 0.92f));
    menu->line = line;
    RectTransform* typeRect = Rect("TypeText", line, {0, 12}, {1000, 70});
    menu->typeText = Txt(typeRect, "", 54.0f, ink);
    typeRect->SetLocalPosition({0, 45, 0});
    RectTransform* tabs = Rect("Strip", line, {0, -30}, {600, 12});
    RectTransform* bar = Rect("WhiteBar", tabs, {0, 0}, {100, 12});
    Img(bar, engine::UiSprite::Panel(6.0f), accent);
    menu->whiteBar = bar;
    return menu;
}

// ---- Dialog, shops, options -------------------------------------------------------------

void BuildYouSure(Transform* canvas) {
    RectTransform* notice = Panel("NotEnough", canvas, {0, 520}, {760, 150}, 75.0f);
    Txt(Stretch("Text", notice), "Not Enough Coins", 56.0f, accent);
    auto* noticeAnim = Animate(notice->gameObject(), "notice.json");
    notice->gameObject()->SetActive(false);

    // The dialog and its dim stand over every canvas below the ads (the run screens' HUD, world
    // bar and song name at 10, the balances at 11), so nothing beneath it reads as pressable.
    GameObject* layer = GameObject::CreateWith<RectTransform>("DialogCanvas");
    layer->AddComponent<engine::Canvas>()->sortingOrder = 20;
    RectTransform* root = Stretch("YouSure", layer->transform());
    Img(Stretch("Dim", root), engine::UiSprite::Panel(0.0f), glm::vec4(0.05f, 0.07f, 0.15f, 0.45f), true);
    RectTransform* panel = Panel("Panel", root, {0, 0}, {860, 560}, 56.0f);
    auto* dialog = root->gameObject()->AddComponent<YouSure>();
    dialog->question = Txt(Rect("Question", panel, {0, 140}, {780, 120}), "", 66.0f, ink);
    engine::Text* yesLabel = nullptr;
    dialog->yes = PillButton("Yes", panel, {0, -40}, {520, 140}, "", accent, glm::vec4(1.0f), &yesLabel);
    dialog->yesText = yesLabel;
    dialog->cancel = PillButton("Cancel", panel, {0, -200}, {360, 120}, "Cancel", soft, ink);
    // A dialog that pays answers No to Space and Enter, so a double press never buys.
    KeyControl::Bind(dialog->cancel.Get(), KeyRole::Confirm);
    KeyControl::Bind(dialog->cancel.Get(), KeyRole::Back);
    dialog->notEnough = noticeAnim;
    Animate(root->gameObject(), "popup.json");
}

// A shop panel: its top edge 760 above the screen's middle, tall enough for the ball grid on
// the tallest phones (its lowest price tags reach about 690 below the middle there) and no
// taller, so a common phone shows no empty band under the grid.
constexpr glm::vec2 shopPanelSize{1000, 1520};
constexpr float shopPanelTop = 760.0f;

// On a screen too short for a panel (a tablet: the canvas keeps the width, so it is only
// 1080 × a tall), the panel shrinks to fit between the corner buttons (400 from the top) and a
// 40 margin at the bottom, its top kept under the buttons. `top` is where its top edge stands
// above the screen's middle on a phone.
void FitUnderCorners(RectTransform* panel, float height, float top) {
    const float a = static_cast<float>(engine::Screen::height) / static_cast<float>(engine::Screen::width);
    const float canvasHalf = 540.0f * a;
    const float fitTop = std::min(top, canvasHalf - 400.0f);
    const float s = std::clamp((fitTop + canvasHalf - 40.0f) / height, 0.3f, 1.0f);
    panel->SetLocalScale(glm::vec3(s));
    const glm::vec2 at = panel->anchoredPosition();
    panel->SetAnchoredPosition({at.x, fitTop - height * 0.5f * s});
}

RectTransform* ShopPanel(const std::string& name, Transform* parent, float x, const std::string& title, BallsBuyersMover* mover,
                         engine::Handle<ButtonField>& close) {
    const float half = shopPanelSize.y * 0.5f;
    RectTransform* rt = Panel(name, parent, {x, shopPanelTop - half}, shopPanelSize, 56.0f);
    FitUnderCorners(rt, shopPanelSize.y, shopPanelTop);
    Txt(Rect("Title", rt, {0, half - 100}, {800, 110}), title, 80.0f, ink);
    engine::Handle<BallsBuyersMover> m(mover);
    // The run screens bind the button to their own closing when they start, so they know the
    // panel is shut; until then, and without them, it slides the panel home.
    close = IconButton(name + "Close", rt, {410, half - 100}, engine::UiIcon::Close, ink);
    KeyControl::Bind(close.Get(), KeyRole::Back);
    close->StartMe([m](int) {
        if (m) m->Move(0);
    }, 0);
    return rt;
}

void BuildShops(Transform* canvas) {
    RectTransform* moverRt = Stretch("BallsBuyersMover", canvas);
    auto* mover = moverRt->gameObject()->AddComponent<BallsBuyersMover>();

    RectTransform* balls = ShopPanel("BallsMenu", moverRt, 800, "Balls", mover, MenusScene::closeButtons.balls);
    // The grid's scaler is placed from the point 820 under the panel's top, where it always was.
    RectTransform* grid = Rect("BallGrid", balls, {0, shopPanelSize.y * 0.5f - 820.0f}, {10, 10});
    RectTransform* scaler = Rect("BallScaler", grid, {0, 0}, {10, 10});
    // The shop places the selector at a fixed offset below the chosen cell (BallsMenu); its
    // ring sits that much higher, round the ball's preview (10 above the cell's centre).
    RectTransform* selector = Rect("Selector", scaler, {0, 0}, {210, 210});
    const float ringLift = BallsMenu::selectorOffset.y + 10.0f;
    Img(Rect("Ring", selector, {0, ringLift}, {210, 210}), engine::UiSprite::RingOf(12.0f), accent);
    auto* shop = balls->gameObject()->AddComponent<BallsMenu>();
    MenusScene::askingMenus.balls = shop;
    for (int i = 0; i < BallsMenu::itemCount; ++i) {
        const BallSkin skin = BallSkins::Make(i);
        const int r = i / 3, c = i % 3;
        RectTransform* cell = Rect(fmt::format("Ball.{}", i), scaler, {240.0f * static_cast<float>(c) - 240.0f, 600.0f - 240.0f * static_cast<float>(r)}, {200, 200});
        Img(cell, engine::UiSprite::Disc(), glm::vec4(1, 1, 1, 0.001f), true);
        auto* preview = Rect("Preview", cell, {0, 10}, {170, 170})->gameObject()->AddComponent<engine::RawImage>();
        preview->texture = skin.previewId;
        preview->raycastTarget = false;
        auto* field = cell->gameObject()->AddComponent<BallField>();
        BallSkins::AttachModel(cell->gameObject(), skin, *field);
        shop->bfsToInitialize.emplace_back(cell->gameObject()->AddComponent<ButtonField>());
        RectTransform* tag = Rect("Cost", cell, {0, -95}, {170, 64});
        Img(tag, engine::UiSprite::Panel(32.0f), glm::vec4(1, 1, 1, 0.95f));
        tag->gameObject()->AddComponent<engine::Shadow>()->blur = 10.0f;
        Txt(Stretch("Price", tag), "", 40.0f, ink);
        shop->costs.emplace_back(tag->gameObject());
        // Keep the skins alive with their cells.
        static std::vector<std::shared_ptr<engine::Texture>> previews;
        previews.push_back(skin.preview);
    }
    shop->ballScaler = scaler;
    shop->selector = selector;
    selector->SetAsLastSibling();

    RectTransform* coins = ShopPanel("BuyersMenu", moverRt, -800, "Coins", mover, MenusScene::closeButtons.buyers);
    auto* buyers = coins->gameObject()->AddComponent<BuyersMenu>();
    for (int i = 0; i < 5; ++i) {
        // The five rows sit midway between the title and the panel's bottom edge.
        RectTransform* row = Rect(fmt::format("Pack.{}", i), coins, {0, 385.0f - 230.0f * static_cast<float>(i)}, {840, 190});
        Img(row, engine::UiSprite::Panel(48.0f), soft, true);
        Img(Rect("Coin", row, {-330, 0}, {110, 110}), engine::UiSprite::Of(engine::UiIcon::Coin), glm::vec4(1.0f, 0.78f, 0.18f, 1.0f));
        buyers->amountTexts.emplace_back(Txt(Rect("Amount", row, {-90, 0}, {340, 100}), "", 70.0f, ink, engine::HorizontalAlign::Left));
        RectTransform* tag = Rect("Cost", row, {270, 0}, {220, 110});
        Img(tag, engine::UiSprite::Panel(55.0f), accent);
        Txt(Stretch("Price", tag), "", 56.0f, glm::vec4(1.0f));
        buyers->costs.emplace_back(tag->gameObject());
        buyers->bfsToInitialize.emplace_back(row->gameObject()->AddComponent<ButtonField>());
    }
    buyers->coinAmounts.assign(std::begin(MenusScene::coinAmounts), std::end(MenusScene::coinAmounts));
    mover->ballsMenu = balls->gameObject();
    mover->buyCoinsMenu = coins->gameObject();
}

// The options panel: a title row, then its rows in a list that scrolls when the panel is
// shorter than them. The panel stands under the corner buttons and clear of the world screen's
// bottom bar; on a phone it shows every row, on a tablet or a wide window the list scrolls.
constexpr float optionsTitleHeight = 200.0f;
constexpr float optionsTop = 595.0f;       // the panel's top above the screen's middle on a phone
constexpr float optionsRowWidth = 760.0f;
constexpr float optionsBottomClear = 320.0f;  // above the screen's bottom: the world bar's top and a gap

GameObject* BuildOptions(Transform* canvas) {
    RectTransform* root = Stretch("OptionsMenu", canvas);
    Img(Stretch("Dim", root), engine::UiSprite::Panel(0.0f), UiBuild::dim, true);
    auto* options = root->gameObject()->AddComponent<OptionsMenu>();
    options->privacyPolicyUrl = MenusScene::privacyPolicyUrl;

    // Rows are laid from the top of the list's content; each returns its rect.
    RectTransform* content = nullptr;
    float listHeight = 0.0f;
    std::vector<std::pair<RectTransform*, float>> rows;
    auto row = [&](const std::string& name, float height) {
        RectTransform* r = Rect(name + "Row", nullptr, {0, 0}, {optionsRowWidth, height});
        rows.emplace_back(r, height);
        listHeight += height;
        return r;
    };
    auto slider = [&](const char* name, const char* label) {
        RectTransform* r = row(name, 220.0f);
        Txt(Rect(std::string(name) + "Label", r, {0, 50}, {optionsRowWidth, 70}), label, 50.0f, ink, engine::HorizontalAlign::Left);
        RectTransform* track = Rect(name, r, {0, -30}, {optionsRowWidth, 60});
        Img(track, engine::UiSprite::Panel(30.0f), soft, true);
        RectTransform* fill = static_cast<RectTransform*>(GameObject::CreateWith<RectTransform>("Fill", track)->transform());
        fill->SetAnchors({0, 0}, {0.5f, 1});
        fill->SetPivot({0, 0.5f});
        fill->SetSizeDelta({0, 0});
        Img(fill, engine::UiSprite::Panel(30.0f), accent);
        RectTransform* handle = Rect("Handle", track, {0, 0}, {90, 90}, {0.5f, 0.5f});
        Img(handle, engine::UiSprite::Disc(), glm::vec4(1.0f));
        handle->gameObject()->AddComponent<engine::Shadow>()->blur = 12.0f;
        auto* s = track->gameObject()->AddComponent<engine::Slider>();
        s->fillRect = fill;
        s->handleRect = handle;
        return s;
    };
    // A text on the left and a pill button on the right, as the audio offset's row.
    auto choice = [&](const char* name, const std::string& text, const std::string& button, glm::vec4 colour, engine::Text** label,
                      engine::Text** buttonLabel) {
        RectTransform* r = row(name, 160.0f);
        engine::Text* t = Txt(Rect(std::string(name) + "Text", r, {-175, 0}, {410, 70}), text, 46.0f, ink, engine::HorizontalAlign::Left);
        if (label) *label = t;
        return PillButton(name, r, {220, 0}, {320, 110}, button, colour, glm::vec4(1.0f), buttonLabel);
    };
    options->soundSlider = slider("SoundSlider", "Sound");
    options->musicSlider = slider("MusicSlider", "Music");
    // The drawing quality's rows: the button of each shows its value and steps it on.
    auto* quality = root->gameObject()->AddComponent<QualityOptions>();
    for (size_t i = 0; i < QualityOptions::rowNames.size(); ++i) {
        engine::Text* value = nullptr;
        const std::string name = fmt::format("Quality{}", i);
        quality->buttons[i] = choice(name.c_str(), QualityOptions::rowNames[i], "", accent, nullptr, &value);
        quality->values[i] = value;
    }
    engine::Text* offsetText = nullptr;
    options->calibrate = choice("Calibrate", "", "Calibrate", accent, &offsetText, nullptr);
    options->audioOffsetText = offsetText;
    engine::Text* countInLabel = nullptr;
    options->countInToggle = choice("CountIn", "Count-in", "On", accent, nullptr, &countInLabel);
    options->countInText = countInLabel;
    if (!MenusScene::musicFolder.empty()) {
        RectTransform* r = row("MusicFolder", 130.0f);
        Txt(Rect("MusicFolderLabel", r, {0, 28}, {optionsRowWidth, 50}), "Your music folder", 38.0f, ink,
            engine::HorizontalAlign::Left);
        Txt(Rect("MusicFolderPath", r, {0, -26}, {optionsRowWidth, 44}), MenusScene::musicFolder, 28.0f, ink,
            engine::HorizontalAlign::Left);
    }
    RectTransform* privacyRow = row("PrivacyPolicy", 190.0f);
    options->privacyPolicy = PillButton("PrivacyPolicy", privacyRow, {0, 0}, {560, 130}, "Privacy Policy", soft, ink);

    // The panel: as tall as its rows on a phone, shorter where the screen is (the list scrolls).
    const float canvasHalf = 540.0f * static_cast<float>(engine::Screen::height) / static_cast<float>(engine::Screen::width);
    const float fullHeight = optionsTitleHeight + listHeight + 40.0f;
    const float top = std::min(optionsTop, canvasHalf - 400.0f);
    const float bottom = std::max(top - fullHeight, -canvasHalf + optionsBottomClear);
    const float height = std::max(top - bottom, optionsTitleHeight + 200.0f);
    RectTransform* panel = Panel("Panel", root, {0, top - height * 0.5f}, {900, height}, 56.0f);
    Txt(Rect("Title", panel, {0, -100}, {700, 110}, {0.5f, 1.0f}), "Options", 80.0f, ink);
    RectTransform* view = UiBuild::Rect("List", panel, {0, 0}, {1, 1}, {0, -optionsTitleHeight * 0.5f + 20.0f},
                                        {0, -optionsTitleHeight - 40.0f});
    Img(view, engine::UiSprite::Panel(0.0f), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f), true);  // takes the list's drags
    view->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
    content = UiBuild::Rect("Rows", view, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {optionsRowWidth, listHeight}, {0.5f, 1.0f});
    float y = 0.0f;
    for (auto& [r, h] : rows) {
        r->SetParent(content, false);
        r->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
        r->SetAnchoredPosition({0, -y - h * 0.5f});
        y += h;
    }
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    engine::Handle<OptionsMenu> self(options);
    options->soundSlider->onValueChanged.AddListener([self](float) { if (self) self->OnSoundVolumeChanged(true); });
    options->musicSlider->onValueChanged.AddListener([self](float) { if (self) self->OnMusicVolumeChanged(false); });
    options->calibrate->StartMe([](int) { if (AudioCalibration::instance) AudioCalibration::instance->Open(); }, 0);
    // The run screens bind the button to their own closing when they start (they reopen the tap
    // to start and bring the options button back); until then, and without them, it hides the panel.
    ButtonField* close = IconButton("OptionsClose", panel, {360, -100}, engine::UiIcon::Close, ink, {0.5f, 1.0f});
    MenusScene::closeButtons.options = close;
    KeyControl::Bind(close, KeyRole::Back);
    close->StartMe([root = engine::Handle<GameObject>(root->gameObject())](int) {
        if (root) root->SetActive(false);
    }, 0);
    Animate(root->gameObject(), "popup.json");
    AudioCalibration::Build(canvas);
    return root->gameObject();
}

}  // namespace

GameObject* MenusScene::BuildWith(std::vector<Song> songs) {
    GameObject* canvasGo = GameObject::CreateWith<RectTransform>("MenusCanvas");
    canvasGo->AddComponent<engine::Canvas>()->sortingOrder = 10;
    canvasGo->AddComponent<MenuPacing>();
    Transform* canvas = canvasGo->transform();
    MusicSelection* songs_ = BuildMusicSelection(canvas, std::move(songs));
    BuildShops(canvas);
    engine::GameObject* options = BuildOptions(canvas);
    BuildYouSure(canvas);
    // The panel group that follows the menus over to their canvas while they move.
    RectTransform* follow = Stretch("KeepInMenu", canvas);
    follow->gameObject()->AddComponent<KeepInMenu>()->canvas = canvas;
    if (auto* main = songs_->transform()->parent()->gameObject()->GetComponent<MainMenu>()) {
        main->musicSelection = songs_->gameObject();
        main->options = options;
        main->inWorldScreen = [songs = engine::Handle<MusicSelection>(songs_)] { return songs && songs->InWorldScreen(); };
        main->selectCurrentCategory = [] {
            if (MusicSelection* ms = MusicSelection::instance) ms->SelectCategory(ms->currPage);
        };
    }

    return canvasGo;
}

}  // namespace game

#include "game/scene/ScreensScene.h"

#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/app/Application.h"
#include "engine/app/Automation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "game/ui/UiBuild.h"
#include "game/ads/AdCountdown.h"
#include "game/ads/AdPromotion.h"
#include "game/ads/Ader.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/core/TutorialHandler.h"
#include "game/menus/BallsMenu.h"
#include "game/menus/MusicSelection.h"
#include "game/scene/GameplayScene.h"
#include "game/scene/MenusScene.h"
#include "game/scene/PurchaseAudit.h"
#include "game/scene/TrackScene.h"
#include "game/ui/CollectibleCounter.h"
#include "game/ui/Destroyer.h"
#include "game/ui/Disabler.h"
#include "game/gameplay/Player.h"
#include "game/audio/AudioHandler.h"
#include "game/gameplay/TouchDetector.h"
#include "game/ui/IntroLineArrowHandler.h"
#include "game/ui/KeyControl.h"
#include "game/ui/PostProcessor.h"
#include "game/ui/ScoreText.h"
#include "game/ui/Screenshooter.h"
#include "game/ui/TapArea.h"
#include "game/ui/TransitionSkybox.h"
#include "game/scene/FindInScene.h"
#include "game/gameplay/TouchControl.h"
#include "game/ui/WinningTwo.h"
#include "game/ui/SequenceAnimator.h"

namespace game {
namespace {

using engine::GameObject;
using engine::HorizontalAlign;
using engine::RectTransform;
using engine::UiIcon;
using engine::UiSprite;

const glm::vec4 white{1.0f};
using UiBuild::accent;
using UiBuild::green;
using UiBuild::ink;

std::shared_ptr<const engine::AnimatorController> Controller(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const engine::AnimatorController>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::string dir = engine::Application::Options().assetsDir;
    if (dir.empty()) dir = "assets";
    std::string error;
    auto c = engine::AnimatorController::Load((std::filesystem::path(dir) / "ui" / (name + ".json")).string(), error);
    if (!c) engine::Log::Info("{}", error);
    cache[name] = c;
    return c;
}

using UiBuild::Img;
using UiBuild::Rect;
using UiBuild::Txt;
// A rect covering its parent.
RectTransform* Fill(const std::string& name, engine::Transform* parent) { return UiBuild::Stretch(name, parent); }
// The HUD's score text, when the scene has the HUD.
ScoreText* FindScoreText() {
    engine::Scene* scene = engine::SceneManager::CreationTarget();
    if (!scene) return nullptr;
    for (const auto& o : scene->Objects())
        if (auto* t = o->GetComponent<ScoreText>()) return t;
    return nullptr;
}
engine::Animator* Anim(GameObject* go, const char* controller = "panel") {
    auto* a = go->AddComponent<engine::Animator>();
    a->controller = Controller(controller);
    a->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    go->AddComponent<Disabler>();
    return a;
}
// A white rounded panel with a soft shadow.
RectTransform* Panel(const std::string& name, engine::Transform* parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos, glm::vec2 size) {
    RectTransform* rt = Rect(name, parent, aMin, aMax, pos, size);
    Img(rt, UiSprite::Panel(48.0f), white);
    rt->gameObject()->AddComponent<engine::Shadow>();
    return rt;
}
// A round or pill button with an icon or label.
ButtonField* Button(const std::string& name, engine::Transform* parent, glm::vec2 aMin, glm::vec2 pos, glm::vec2 size, glm::vec4 colour,
                    UiIcon icon, const std::string& label = "") {
    RectTransform* rt = Rect(name, parent, aMin, aMin, pos, size);
    Img(rt, UiSprite::Panel(std::min(size.x, size.y) * 0.5f), colour, true);
    rt->gameObject()->AddComponent<engine::Shadow>()->blur = 14.0f;
    if (label.empty()) {
        Img(Rect("Icon", rt, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size * 0.55f), UiSprite::Of(icon), white);
    } else {
        Img(Rect("Icon", rt, {0, 0.5f}, {0, 0.5f}, {size.y * 0.55f, 0}, {size.y * 0.55f, size.y * 0.55f}), UiSprite::Of(icon), white);
        Txt(Rect("Label", rt, {0, 0}, {1, 1}, {size.y * 0.3f, 0}, {-size.y * 0.6f, 0}), label, size.y * 0.42f, white);
    }
    return rt->gameObject()->AddComponent<ButtonField>();
}

}  // namespace

void ScreensScene::Build(engine::SceneBuild& build) {
    RegisterAutomation();
    build.AddStep(0.2f, [] { BuildObjects(); });
}

void ScreensScene::RegisterAutomation() {
    static bool done = false;
    engine::Automation::RegisterRoot("screen", [] { return nlohmann::json(Menu::Screen()); });
    PurchaseAudit::Register();
    if (done) return;
    done = true;
    Disabler::RegisterEvents();
    Destroyer::RegisterEvents();
    TransitionSkybox::RegisterEvents();
    PostProcessor::RegisterEvents();
}

namespace {

// The ad's texts and the blocker are the screens'.
Ader* WireAder() {
    auto* ader = GameObject::Create("Ader")->AddComponent<Ader>();
    ader->animateAdText = [](const std::string& text, const std::string& trigger) {
        if (Menu* m = Menu::instance) m->AnimateAdText(text, trigger);
    };
    ader->setBlocker = [](bool on) {
        if (Menu* m = Menu::instance)
            if (GameObject* b = m->blocker.Get()) b->SetActive(on);
    };
    ader->hideAdText = [] {
        if (Menu* m = Menu::instance)
            if (GameObject* t = m->adText.Get()) t->SetActive(false);
    };
    return ader;
}

// Pictures over the world (drawn under the panels): its still picture and the transition.
void BuildWorldPictures(Menu* menu) {
    GameObject* cameraUI = GameObject::CreateWith<RectTransform>("CameraUI");
    cameraUI->AddComponent<engine::Canvas>()->sortingOrder = 5;
    menu->CameraUI = cameraUI;
    auto picture = [&](const char* name, const char* controller) {
        RectTransform* rt = Fill(name, cameraUI->transform());
        Img(rt, UiSprite::Panel(0.0f), white, true);
        auto* raw = Fill("Shot", rt)->gameObject()->AddComponent<engine::RawImage>();
        raw->raycastTarget = false;
        raw->color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
        if (controller) {
            auto* a = rt->gameObject()->AddComponent<engine::Animator>();
            a->controller = Controller(controller);
            a->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
            rt->gameObject()->AddComponent<TransitionSkybox>();
        }
        rt->gameObject()->SetActive(false);
        return rt->gameObject();
    };
    menu->worldEmulationScreen = picture("WorldPicture", nullptr);
    menu->worldEmulationScreen->GetComponent<engine::Image>()->raycastTarget = false;
    menu->transitionScreen = picture("Transition", "transition");
    cameraUI->SetActive(false);
}

// The blur-and-dim overlay behind pause and revive panels.
void BuildPostProcess(Menu* menu, engine::Transform* root) {
    RectTransform* post = Fill("PostProcess", root);
    Img(post, UiSprite::Panel(0.0f), glm::vec4(0.05f, 0.07f, 0.15f, 0.0f), true);
    auto* postAnim = post->gameObject()->AddComponent<engine::Animator>();
    postAnim->controller = Controller("post");
    postAnim->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    post->gameObject()->AddComponent<PostProcessor>();
    post->gameObject()->SetActive(false);
    menu->postProcessorAnim = postAnim;
}

// The world screen's free tap band and its canvas, which the tap-to-start prompt shares.
GameObject* BuildTapBand() {
    // The world screen's free tap band, on a canvas under the menus (order 10) so that it
    // never catches a press meant for the song screen or a shop panel.
    GameObject* tapCanvas = GameObject::CreateWith<RectTransform>("TapCanvas");
    tapCanvas->AddComponent<engine::Canvas>()->sortingOrder = 9;
    RectTransform* tap = Rect("TapArea", tapCanvas->transform(), {0, 0.25f}, {1, 0.7f}, {0, 0}, {0, 0});
    Img(tap, UiSprite::Panel(0.0f), glm::vec4(0.0f), true);
    tap->gameObject()->AddComponent<TapArea>();
    return tapCanvas;
}

// The top of the screen: the song name, the highscore panel (returned) and the run's score.
RectTransform* BuildTop(Menu* menu, engine::Transform* root) {
    // Top: highscore, the song name under it (clear of the balance pills and the options
    // button in the corners), score.
    RectTransform* songName = Rect("SongName", root, {0.5f, 1}, {0.5f, 1}, {0, -470}, {900, 110});
    menu->songNameText = Txt(songName, "", 84.0f, white);
    menu->songNameText->outlineWidth = UiBuild::textOutlineWidth;
    menu->songNameText->outlineColor = UiBuild::textOutline;
    songName->gameObject()->AddComponent<engine::Shadow>()->effectColor = glm::vec4(0, 0, 0, 0.55f);
    menu->songName = Anim(songName->gameObject());
    RectTransform* best = Panel("Highscore", root, {0.5f, 1}, {0.5f, 1}, {0, -330}, {420, 120});
    Img(Rect("Star", best, {0, 0.5f}, {0, 0.5f}, {70, 0}, {70, 70}), UiSprite::Of(UiIcon::Star), glm::vec4(1.0f, 0.78f, 0.18f, 1.0f));
    menu->highscoreText = Txt(Rect("Value", best, {0, 0}, {1, 1}, {40, 0}, {-100, 0}), "0", 72.0f, ink);
    menu->highscore = Anim(best->gameObject());
    best->gameObject()->SetActive(false);  // the world screen and the end screen bring it in
    // The run's score is the HUD's score text: it comes in with a run and goes out on every
    // restart, so the world screen never shows the last run's number over the song name.
    // A scene without the HUD gets a stand-in.
    if (ScoreText* hudScore = FindScoreText()) {
        menu->score = Anim(hudScore->gameObject());
        hudScore->gameObject()->SetActive(false);
    } else {
        RectTransform* scoreRt = Rect("RunScore", root, {0.5f, 1}, {0.5f, 1}, {0, -420}, {600, 200});
        Txt(scoreRt, "", 1.0f, glm::vec4(0.0f));
        menu->score = Anim(scoreRt->gameObject());
        scoreRt->gameObject()->SetActive(false);
    }
    return best;
}

// The corner buttons: options, ball skins and the coin shop's "+", with their shades.
void BuildCornerButtons(Menu* menu, engine::Transform* root) {
    // Options (pause during a run) and ball skin buttons, top right.
    ButtonField* options = Button("OptionsButton", root, {1, 1}, {-110, -110}, {150, 150}, accent, UiIcon::Gear);
    menu->optionsButtonBF = options;
    menu->optionsButton = Anim(options->gameObject());
    ButtonField* balls = Button("BallsButton", root, {1, 1}, {-110, -290}, {150, 150}, ink, UiIcon::Star);
    menu->ballsButton = balls;
    menu->plusButtons = {balls->gameObject(), nullptr};
    // While a side panel is open these rest under a shade (the balances too under the options).
    auto shadeOf = [](ButtonField* b) { return UiBuild::Shade(static_cast<RectTransform*>(b->transform()), 75.0f); };
    menu->cornerShades = {shadeOf(options), shadeOf(balls)};
    if (engine::Scene* scene = engine::SceneManager::CreationTarget())
        for (const auto& o : scene->Objects())
            if (o->GetComponent<CollectibleCounter>())
                if (auto* pill = dynamic_cast<RectTransform*>(o->transform()))
                    menu->balanceShades.emplace_back(UiBuild::Shade(pill, pill->sizeDelta().y * 0.5f));

    // The "+" beside the coin counter opens the coin pack shop; it stands on the coin pill's
    // middle line, a short gap right of the pill (which ends 330 in).
    RectTransform* plus = Rect("CoinsPlus", root, {0, 1}, {0, 1}, {400, -100}, {96, 96});
    Img(plus, UiSprite::Panel(48.0f), green, true);
    plus->gameObject()->AddComponent<engine::Shadow>()->blur = 12.0f;
    Txt(Fill("Label", plus), "+", 80.0f, white);
    plus->gameObject()->AddComponent<ButtonField>();
    menu->pluses = {Anim(plus->gameObject())};
    menu->cornerShades.emplace_back(UiBuild::Shade(plus, 48.0f));
}

// "TAP TO START", one animated letter after another.
void BuildTapToStart(Menu* menu, GameObject* tapCanvas) {
    // Tap to start, letter by letter, on the tap band's canvas: under the menus, so a shop or
    // options panel opened on the world screen covers it whole.
    RectTransform* tapText = Rect("TapToStart", tapCanvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {900, 120});
    auto* seq = tapText->gameObject()->AddComponent<SequenceAnimator>();
    // Dark letters read on the light road and on grass alike; a space takes half a letter's step.
    const std::string prompt = "TAP TO START";
    constexpr float letterStep = 62.0f, spaceStep = 30.0f;
    auto step = [&](char c) { return c == ' ' ? spaceStep : letterStep; };
    float width = 0.0f;
    for (char c : prompt) width += step(c);
    float x = -width * 0.5f;
    for (size_t i = 0; i < prompt.size(); ++i) {
        const float centre = x + step(prompt[i]) * 0.5f;
        x += step(prompt[i]);
        RectTransform* l = Rect(fmt::format("Letter.{}", i), tapText, {0.5f, 0.5f}, {0.5f, 0.5f}, {centre, 0}, {70, 120});
        Txt(l, std::string(1, prompt[i]), 96.0f, ink);
        l->gameObject()->AddComponent<engine::Shadow>()->effectColor = glm::vec4(1, 1, 1, 0.5f);
        seq->animators.push_back(Anim(l->gameObject()));
    }
    menu->tapToStart = seq;
}

// The world screen's bottom bar: the world arrows, its name or its price.
void BuildBottomBar(Menu* menu, engine::Transform* root, RectTransform* best) {
    RectTransform* bar = Panel("BottomBar", root, {0.5f, 0}, {0.5f, 0}, {0, 190}, {960, 190});
    menu->bottomBar = Anim(bar->gameObject());
    ButtonField* previous = Button("PreviousWorld", bar, {0, 0.5f}, {100, 0}, {140, 140}, ink, UiIcon::ArrowLeft);
    ButtonField* next = Button("NextWorld", bar, {1, 0.5f}, {-100, 0}, {140, 140}, ink, UiIcon::ArrowRight);
    menu->previousWorld = previous;
    menu->nextWorld = next;
    // The world arrows take the left and right keys.
    KeyControl::Bind(previous, KeyRole::Left);
    KeyControl::Bind(next, KeyRole::Right);
    RectTransform* name = Rect("WorldName", bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
    Txt(Fill("Text", name), "", 70.0f, ink);
    menu->worldName = Anim(name->gameObject());
    ButtonField* buy = Button("WorldCost", bar, {0.5f, 0.5f}, {0, 0}, {440, 130}, green, UiIcon::Lock, " ");
    if (auto* label = buy->gameObject()->GetComponentInChildren<engine::Text>(true)) {
        menu->worldCostText = label;
        label->spriteColors = {white, white, white};
    }
    RectTransform* adPrice = Rect("WorldCostAd", buy->transform(), {0, 0}, {1, 1}, {40, 0}, {-100, 0});
    Txt(adPrice, "Free <sprite=2>", 56.0f, white)->spriteColors = {white, white, white};
    menu->worldCost = buy->gameObject();
    menu->worldCostAd = adPrice->gameObject();
    Anim(buy->gameObject());
    buy->gameObject()->SetActive(false);
    // Under a side panel the world screen's bar and highscore rest too; the bar's shade takes
    // the presses meant for its arrows and price.
    menu->worldShades = {UiBuild::Shade(bar, 48.0f, true), UiBuild::Shade(best, 48.0f)};
    bar->gameObject()->SetActive(false);  // shown with the world screen, not over the song screen
}

// The run's panels: pause, count-in, end buttons, revive offer, reviving, winning, and their keys.
void BuildRunPanels(Menu* menu, GameObject* menuGo, engine::Transform* root) {
    // Centre panels: pause, end buttons, revive offer, reviving, winning.
    auto centrePanel = [&](const char* n, const std::string& title, glm::vec2 size, float y = 0.0f) {
        RectTransform* p = Panel(n, root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, size);
        Txt(Rect("Title", p, {0.5f, 1}, {0.5f, 1}, {0, -100}, {size.x - 80, 110}), title, 84.0f, ink);
        return p;
    };
    RectTransform* pause = centrePanel("PausePanel", "Paused", {760, 640});
    Anim(pause->gameObject());
    ButtonField* continueButton = Button("Continue", pause, {0.5f, 0.5f}, {0, 0}, {520, 150}, green, UiIcon::Play, "Continue");
    menu->continueBF = continueButton;
    ButtonField* home1 = Button("Home", pause, {0.5f, 0.5f}, {-140, -190}, {150, 150}, ink, UiIcon::Home);
    ButtonField* restart1 = Button("Restart", pause, {0.5f, 0.5f}, {140, -190}, {150, 150}, accent, UiIcon::Restart);
    menu->pauseMenu = pause->gameObject();
    pause->gameObject()->SetActive(false);

    // The count-in's numbers, big over the road once the pause panel has gone.
    RectTransform* countRt = Rect("CountIn", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {420, 360});
    auto* countIn = countRt->gameObject()->AddComponent<CountIn>();
    RectTransform* number = Fill("Number", countRt);
    // The accent reads on the light road and on every world's ground alike.
    countIn->text = Txt(number, "3", 300.0f, accent);
    countIn->text->raycastTarget = false;
    number->gameObject()->AddComponent<engine::Shadow>()->effectColor = glm::vec4(1, 1, 1, 0.6f);
    number->gameObject()->SetActive(false);
    menu->countIn = countIn;

    RectTransform* end = Rect("EndButtons", root, {0.5f, 0}, {0.5f, 0}, {0, 420}, {700, 200});
    ButtonField* home0 = Button("Home", end, {0.5f, 0.5f}, {-170, 0}, {170, 170}, ink, UiIcon::Home);
    ButtonField* restart0 = Button("Restart", end, {0.5f, 0.5f}, {170, 0}, {170, 170}, accent, UiIcon::Restart);
    menu->endButtons = Anim(end->gameObject());
    end->gameObject()->SetActive(false);

    RectTransform* offer = centrePanel("ReviveOffer", "Continue?", {760, 620}, 60.0f);
    auto* countdown = offer->gameObject()->AddComponent<AdCountdown>();
    countdown->text = Txt(Rect("Count", offer, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {300, 180}), "3", 160.0f, accent);
    countdown->bf = Button("WatchAd", offer, {0.5f, 0}, {0, 130}, {560, 150}, accent, UiIcon::AdVideo, "Revive");
    countdown->anim = Anim(offer->gameObject());
    menu->adCountdown = countdown;
    offer->gameObject()->SetActive(false);

    RectTransform* revivePanel = centrePanel("RevivingScreen", "Ready?", {760, 520});
    ButtonField* revive0 = Button("Revive", revivePanel, {0.5f, 0.5f}, {0, -60}, {520, 150}, green, UiIcon::Play, "Revive");
    menu->revivingScreen = Anim(revivePanel->gameObject());
    revivePanel->gameObject()->SetActive(false);

    RectTransform* win = centrePanel("WinningPanel", "You Won!", {760, 560}, 120.0f);
    ButtonField* revive1 = Button("KeepRolling", win, {0.5f, 0.5f}, {0, -80}, {560, 150}, green, UiIcon::Play, "Endless");
    menu->winningStuff = Anim(win->gameObject());
    win->gameObject()->SetActive(false);

    menu->homeBFs = {home0, home1};
    menu->restartBFs = {restart0, restart1};
    menu->revives = {revive0, revive1};
    // The keys' defaults: Continue, the end screen's Restart, the revive panel's Revive; the
    // way back closes the pause panel (as Continue) or leaves the end screen for home.
    KeyControl::Bind(continueButton, KeyRole::Confirm);
    KeyControl::Bind(restart0, KeyRole::Confirm);
    KeyControl::Bind(revive0, KeyRole::Confirm);
    KeyControl::Bind(continueButton, KeyRole::Back);
    KeyControl::Bind(home0, KeyRole::Back);
    menuGo->AddComponent<KeyControl>();
    // Escape with no panel to close pauses a run (not the tutorial, which has no pause button), or
    // leaves the world screen for the songs.
    KeyControl::back = [] {
        Menu* m = Menu::instance;
        Mess* mess = Mess::instance;
        if (!m || !mess || mess->playTutorial) return;  // the tutorial pauses itself
        const bool reviveMove = Player::instance && Player::instance->isReviving;
        if (((mess->isPlaying || reviveMove) && !mess->isPaused) || m->CountingIn()) m->PauseGame();
        else if (m->inWorldScreen && !m->isStarted && !m->isMenuOpen && !mess->isPlaying) m->HomeButtonPressed(0);
    };
}

// The ad's status message and the input blocker while an ad loads.
void BuildAdMessage(Menu* menu, engine::Transform* root) {
    RectTransform* blocker = Fill("Blocker", root);
    Img(blocker, UiSprite::Panel(0.0f), glm::vec4(0, 0, 0, 0.15f), true);
    blocker->gameObject()->SetActive(false);
    menu->blocker = blocker->gameObject();
    RectTransform* adText = Panel("AdText", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 520}, {860, 140});
    Txt(Fill("Text", adText), "", 60.0f, ink);
    Anim(adText->gameObject());
    adText->gameObject()->SetActive(false);
    menu->adText = adText->gameObject();
}

// The tutorial and its intro panel with the sliding arrows.
void BuildTutorial(Menu* menu, engine::Transform* root) {
    RectTransform* intro = Panel("Intro", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {860, 220});
    Txt(Fill("Text", intro), "Hold and drag to steer", 64.0f, ink);
    Anim(intro->gameObject());
    // Its arrows slide outward from the screen's middle, just above it; the line's origin sits
    // at the screen's centre, so the arrows' height counts from there.
    GameObject* arrow = GameObject::CreateIn("IntroArrow", nullptr, std::make_unique<RectTransform>(),
                                             engine::SceneManager::Templates());
    auto* arrowRt = static_cast<RectTransform*>(arrow->transform());
    arrowRt->SetSizeDelta({110, 110});
    Img(arrowRt, UiSprite::Of(UiIcon::ArrowRight), white);
    arrow->AddComponent<engine::Shadow>()->effectColor = glm::vec4(0, 0, 0, 0.25f);
    RectTransform* line = Rect("IntroLine", intro, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {0, 0});
    auto* arrows = line->gameObject()->AddComponent<IntroLineArrowHandler>();
    arrows->arrowPref = arrow;
    intro->gameObject()->SetActive(false);
    auto* tutorial = GameObject::Create("Tutorial")->AddComponent<TutorialHandler>();
    tutorial->arrows = arrows;
    tutorial->music = FindInScene<AudioHandler>();
    tutorial->pointer = FindInScene<TouchDetector>();
    menu->tutorial = tutorial;
    tutorial->intro = intro->gameObject();
    tutorial->SetEnabled(false);
}

// The ad network's full-screen promotion.
void BuildAdPromotion() {
    GameObject* promoCanvas = GameObject::CreateWith<RectTransform>("AdPromotionCanvas");
    promoCanvas->AddComponent<engine::Canvas>()->sortingOrder = 100;
    RectTransform* promo = Fill("Promotion", promoCanvas->transform());
    Img(promo, UiSprite::Panel(0.0f), glm::vec4(0.12f, 0.13f, 0.22f, 1.0f), true);
    Txt(Rect("Title", promo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {960, 160}), "Beatroll Premium", 96.0f, white);
    auto* promotion = promoCanvas->AddComponent<AdPromotion>();
    promotion->panel = promo->gameObject();
    promotion->remaining = Txt(Rect("Remaining", promo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {400, 200}), "", 150.0f, accent);
    promotion->close = Button("AdClose", promo, {1, 1}, {-110, -110}, {140, 140}, white, UiIcon::Close);
    promotion->close->gameObject()->GetComponentInChildren<engine::Image>()->color = ink;
    KeyControl::Bind(promotion->close.Get(), KeyRole::Back);
    promo->gameObject()->SetActive(false);
}

// What the screens reach once the game manager has started.
void SetSceneLinks() {
    Menu::sceneLinks = [](Menu& m) {
        // The blur and dim go on the main camera, which is known only once the scene has
        // started (while it is being built no camera is active yet).
        if (!m.postProcessLayer)
            if (engine::Camera* cam = engine::Camera::main()) {
                auto* layer = cam->gameObject()->GetComponent<engine::PostProcessLayer>();
                if (!layer) layer = cam->gameObject()->AddComponent<engine::PostProcessLayer>();
                layer->SetEnabled(false);
                m.postProcessLayer = layer;
            }
        m.scriptsToEnable.clear();
        m.scriptsWithCoroutinesToStop.clear();
        for (engine::Component* c : TrackScene::ComponentsToEnable()) m.scriptsToEnable.emplace_back(c);
        for (engine::Component* c : GameplayScene::ComponentsToEnable()) m.scriptsToEnable.emplace_back(c);
        for (engine::Component* c : TrackScene::ScriptsWithCoroutinesToStop()) m.scriptsWithCoroutinesToStop.emplace_back(c);
        for (engine::Component* c : GameplayScene::ScriptsWithCoroutinesToStop()) m.scriptsWithCoroutinesToStop.emplace_back(c);
    };
}

}  // namespace

Menu* ScreensScene::BuildObjects() {
    GameObject* menuGo = GameObject::Create("Menu");
    auto* menu = menuGo->AddComponent<Menu>();
    // The menus reach the run screens through this menu.
    if (MusicSelection* songs = MenusScene::askingMenus.songs.Get()) songs->screens = menu;
    if (BallsMenu* balls = MenusScene::askingMenus.balls.Get()) balls->screens = menu;
    menu->pictures = menuGo->AddComponent<Screenshooter>();
    menu->ads = WireAder();
    // The parts the game scene built before the screens.
    menu->music = FindInScene<AudioHandler>();
    menu->ball = FindInScene<Player>();
    menu->steering = FindInScene<TouchControl>();
    menu->winPop = FindInScene<WinningTwo>();
    BuildWorldPictures(menu);
    GameObject* canvasGo = GameObject::CreateWith<RectTransform>("ScreensCanvas");
    canvasGo->AddComponent<engine::Canvas>()->sortingOrder = 10;
    engine::Transform* root = canvasGo->transform();

    BuildPostProcess(menu, root);
    GameObject* tapCanvas = BuildTapBand();
    RectTransform* best = BuildTop(menu, root);
    BuildCornerButtons(menu, root);
    BuildTapToStart(menu, tapCanvas);
    BuildBottomBar(menu, root, best);
    BuildRunPanels(menu, menuGo, root);
    BuildAdMessage(menu, root);
    BuildTutorial(menu, root);
    BuildAdPromotion();
    SetSceneLinks();
    return menu;
}

}  // namespace game

#include "game/scene/GameplayHud.h"

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "game/ui/CollectibleCounter.h"
#include "game/ui/Fireworks.h"
#include "game/ui/ScoreText.h"
#include "game/ui/UiBuild.h"
#include "game/ui/WinningTwo.h"

namespace game {
namespace {

using engine::GameObject;

constexpr glm::vec2 pillSize{290.0f, 104.0f};
constexpr float coinsY = -100.0f;
constexpr float gemsY = coinsY - pillSize.y - 20.0f;
// The stuck song-list header keeps below the band these pills fill.
static_assert(-gemsY + pillSize.y * 0.5f <= UiBuild::balancesBandDepth);
using UiBuild::ink;
// The inline price icons' colours, so a balance looks like the prices it pays.
constexpr glm::vec4 coinColour{1.0f, 0.78f, 0.18f, 1.0f};
constexpr glm::vec4 gemColour{0.33f, 0.78f, 1.0f, 1.0f};

engine::Text* HudText(const char* name, engine::Transform* canvas, glm::vec2 anchor, glm::vec2 position, float size) {
    GameObject* go = GameObject::CreateWith<engine::RectTransform>(name, canvas);
    auto* rect = static_cast<engine::RectTransform*>(go->transform());
    rect->SetAnchors(anchor, anchor);
    rect->SetSizeDelta({420.0f, 120.0f});
    rect->SetAnchoredPosition(position);
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = size;
    return text;
}

// A balance on a white pill with its icon: readable at a glance over any world and menu.
// The counter sits on the pill, whose animator pops it on "Collect".
CollectibleCounter* BalancePill(const char* name, engine::Transform* parent, float y, engine::UiIcon icon,
                                glm::vec4 iconColour, Currency currency,
                                const std::shared_ptr<const engine::AnimatorController>& pop) {
    engine::RectTransform* pill = UiBuild::Rect(name, parent, {0.0f, 1.0f}, {0.0f, 1.0f}, {40.0f, y}, pillSize, {0.0f, 0.5f});
    UiBuild::Img(pill, engine::UiSprite::Panel(pillSize.y * 0.5f), glm::vec4(1.0f, 1.0f, 1.0f, 0.94f));
    auto* shadow = pill->gameObject()->AddComponent<engine::Shadow>();
    shadow->blur = 16.0f;
    shadow->effectDistance = {0.0f, -6.0f};
    UiBuild::Img(UiBuild::Rect("Icon", pill, {0.0f, 0.5f}, {0.0f, 0.5f}, {58.0f, 0.0f}, {86.0f, 86.0f}),
                 engine::UiSprite::Of(icon), iconColour);
    engine::Text* number = UiBuild::Txt(UiBuild::Rect("Value", pill, {0.0f, 0.0f}, {1.0f, 1.0f}, {52.0f, 0.0f}, {-124.0f, 0.0f}),
                                        "0", 76.0f, ink);
    auto* counter = pill->gameObject()->AddComponent<CollectibleCounter>();
    counter->currency = currency;
    counter->text = number;
    if (pop) {
        auto* animator = pill->gameObject()->AddComponent<engine::Animator>();
        animator->controller = pop;
        animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    }
    return counter;
}

// The HUD's animation (the win pop, the counters' pop) from the asset folder; unit tests
// run without one and get none.
std::shared_ptr<const engine::AnimatorController> HudAnimation(const char* file) {
    const std::string& dir = engine::Application::Options().assetsDir;
    if (dir.empty()) return nullptr;
    std::string error;
    auto controller = engine::AnimatorController::Load(dir + "/ui/" + file, error);
    if (!controller) engine::Log::Info("{}", error);
    return controller;
}

}  // namespace

ScoreText* GameplayHud::Build() {
    // HUD: score, highscore and the balances.
    GameObject* canvasObject = GameObject::CreateWith<engine::RectTransform>("HUD");
    canvasObject->AddComponent<engine::Canvas>()->sortingOrder = 5;
    auto* scoreText = HudText("Score", canvasObject->transform(), {0.5f, 1.0f}, {0.0f, -170.0f}, 150.0f);
    // A soft shadow keeps the white score readable over a light sky.
    auto* scoreShadow = scoreText->gameObject()->AddComponent<engine::Shadow>();
    scoreShadow->effectColor = glm::vec4(0.1f, 0.12f, 0.25f, 0.6f);
    scoreShadow->effectDistance = {0.0f, -7.0f};
    scoreShadow->blur = 10.0f;
    // An outline keeps it readable on the palest skies (desert, snow, candy), where a shadow alone does not.
    scoreText->outlineWidth = UiBuild::textOutlineWidth;
    scoreText->outlineColor = UiBuild::textOutline;
    auto* score = scoreText->gameObject()->AddComponent<ScoreText>();
    score->text = scoreText;
    // The balances stand over the menus (order 10) too, so they show while shopping; top
    // left, clear of the options button in the other corner.
    GameObject* balances = GameObject::CreateWith<engine::RectTransform>("Balances");
    balances->AddComponent<engine::Canvas>()->sortingOrder = 11;
    const auto counterPop = HudAnimation("counter.json");
    BalancePill("Coins", balances->transform(), coinsY, engine::UiIcon::Coin, coinColour, Currency::coins, counterPop);
    BalancePill("Gems", balances->transform(), gemsY, engine::UiIcon::Gem, gemColour,
                Currency::gems, counterPop);
    // The win's reward reads in ink on a white pill like the balances: white text stood on the
    // white road, and the pill is wide enough for the number and its coin side by side.
    engine::RectTransform* popPill = UiBuild::Rect("WinningTwo", canvasObject->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                                   {0.0f, 200.0f}, {380.0f, 150.0f});
    UiBuild::Img(popPill, engine::UiSprite::Panel(75.0f), glm::vec4(1.0f, 1.0f, 1.0f, 0.94f));
    auto* popShadow = popPill->gameObject()->AddComponent<engine::Shadow>();
    popShadow->blur = 16.0f;
    popShadow->effectDistance = {0.0f, -6.0f};
    engine::Text* popText = UiBuild::Txt(UiBuild::Rect("Text", popPill, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {360.0f, 130.0f}),
                                         "", 110.0f, ink);
    auto* pop = popPill->gameObject()->AddComponent<WinningTwo>();
    pop->text = popText;
    // The pop pays the reward and brings in the winning panel at its animation's events;
    // without an asset folder (unit tests) it has no animation.
    if (const std::string& dir = engine::Application::Options().assetsDir; !dir.empty()) {
        std::string error;
        if (auto controller = engine::AnimatorController::Load(dir + "/ui/winning.json", error)) {
            WinningTwo::RegisterEvents();
            auto* animator = popPill->gameObject()->AddComponent<engine::Animator>();
            animator->controller = controller;
            animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
            pop->anim = animator;
        } else {
            engine::Log::Info("{}", error);
        }
    }
    GameObject* fireworks = GameObject::CreateWith<engine::RectTransform>("Fireworks", canvasObject->transform());
    fireworks->AddComponent<engine::ParticleSystem>();
    fireworks->AddComponent<Fireworks>();

    return score;
}

}  // namespace game

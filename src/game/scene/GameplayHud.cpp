#include "game/scene/GameplayHud.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/CollectibleCounter.h"
#include "game/ui/Fireworks.h"
#include "game/ui/ScoreText.h"
#include "game/ui/WinningTwo.h"

namespace game {
namespace {

using engine::GameObject;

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

}  // namespace

ScoreText* GameplayHud::Build() {
    // HUD: score, highscore and the balances.
    GameObject* canvasObject = GameObject::CreateWith<engine::RectTransform>("HUD");
    canvasObject->AddComponent<engine::Canvas>()->sortingOrder = 5;
    auto* scoreText = HudText("Score", canvasObject->transform(), {0.5f, 1.0f}, {0.0f, -160.0f}, 110.0f);
    auto* score = scoreText->gameObject()->AddComponent<ScoreText>();
    score->text = scoreText;
    // The balances stand over the menus (order 10) too, so they show while shopping.
    GameObject* balances = GameObject::CreateWith<engine::RectTransform>("Balances");
    balances->AddComponent<engine::Canvas>()->sortingOrder = 11;
    auto* coinText = HudText("Coins", balances->transform(), {0.0f, 1.0f}, {240.0f, -70.0f}, 64.0f);
    auto* coins = coinText->gameObject()->AddComponent<CollectibleCounter>();
    coins->currency = Currency::coins;
    coins->text = coinText;
    auto* gemText = HudText("Gems", balances->transform(), {1.0f, 1.0f}, {-240.0f, -70.0f}, 64.0f);
    auto* gems = gemText->gameObject()->AddComponent<CollectibleCounter>();
    gems->currency = Currency::gems;
    gems->text = gemText;
    auto* popText = HudText("WinningTwo", canvasObject->transform(), {0.5f, 0.5f}, {0.0f, 200.0f}, 140.0f);
    auto* pop = popText->gameObject()->AddComponent<WinningTwo>();
    pop->text = popText;
    // The pop pays the reward and brings in the winning panel at its animation's events;
    // without an asset folder (unit tests) it has no animation.
    if (const std::string& dir = engine::Application::Options().assetsDir; !dir.empty()) {
        std::string error;
        if (auto controller = engine::AnimatorController::Load(dir + "/ui/winning.json", error)) {
            WinningTwo::RegisterEvents();
            auto* animator = popText->gameObject()->AddComponent<engine::Animator>();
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

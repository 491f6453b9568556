#include "game/scene/GameplayHud.h"

#include "engine/anim/ParticleSystem.h"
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
    auto* coinText = HudText("Coins", canvasObject->transform(), {0.0f, 1.0f}, {240.0f, -70.0f}, 64.0f);
    auto* coins = coinText->gameObject()->AddComponent<CollectibleCounter>();
    coins->currency = Currency::coins;
    coins->text = coinText;
    auto* gemText = HudText("Gems", canvasObject->transform(), {1.0f, 1.0f}, {-240.0f, -70.0f}, 64.0f);
    auto* gems = gemText->gameObject()->AddComponent<CollectibleCounter>();
    gems->currency = Currency::gems;
    gems->text = gemText;
    auto* popText = HudText("WinningTwo", canvasObject->transform(), {0.5f, 0.5f}, {0.0f, 200.0f}, 140.0f);
    popText->gameObject()->AddComponent<WinningTwo>()->text = popText;
    GameObject* fireworks = GameObject::CreateWith<engine::RectTransform>("Fireworks", canvasObject->transform());
    fireworks->AddComponent<engine::ParticleSystem>();
    fireworks->AddComponent<Fireworks>();

    return score;
}

}  // namespace game

#include "game/ui/WinningTwo.h"

#include <string>

#include "engine/core/Reflect.h"
#include "game/audio/AudioHandler.h"
#include "game/ui/CollectibleCounter.h"

namespace game {

void WinningTwo::Awake() { instance = this; }

void WinningTwo::Start() {
    if (!text) text = gameObject()->GetComponentInChildren<engine::Text>(true);
    if (engine::Text* t = text.Get()) t->text = std::to_string(amount) + "<sprite=0>";
    gameObject()->SetActive(false);
}

void WinningTwo::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WinningTwo::Pop() {
    if (setCameraUI) setCameraUI(true);
    gameObject()->SetActive(true);
    if (engine::GameObject* other = otherObj.Get()) other->SetActive(true);
}

void WinningTwo::Sound() {
    if (AudioHandler::instance) AudioHandler::instance->PlayTreasure();
}

void WinningTwo::Charge() { CollectibleCounter::Charge(CollectibleCounter::coinCounter, Currency::coins, amount); }

void WinningTwo::Disable() {
    if (setCameraUI) setCameraUI(false);
    if (doWinningIn) doWinningIn();
    gameObject()->SetActive(false);
    if (engine::GameObject* other = otherObj.Get()) other->SetActive(false);
}

void WinningTwo::Reflect(engine::Reflector& r) {
    r.Field("amount", amount);
    r.Field("text", text ? text->text : std::string());
}

}  // namespace game

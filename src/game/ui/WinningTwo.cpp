/*
 * Takes the reward pop from hidden to shown, paid and hidden again. Pop switches the object on,
 * and the animation events then call Sound, Charge and Disable; Cut ends it early instead. Pop
 * clears the charged flag and Charge sets it, so each pop pays at most once.
 */
#include "game/ui/WinningTwo.h"

#include <string>

#include "engine/anim/AnimationEvents.h"
#include "engine/core/Reflect.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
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
    charged = false;
    // The baseline for coinsSincePop in Reflect; the payment does not depend on it.
    coinsAtPop = CollectibleCounter::coinCounter ? CollectibleCounter::coinCounter->count : 0;
    if (setCameraUI) setCameraUI(true);
    gameObject()->SetActive(true);
    if (engine::GameObject* other = otherObj.Get()) other->SetActive(true);
}

void WinningTwo::RegisterEvents() {
    engine::AnimationEvents::Register<WinningTwo>("Sound", [](WinningTwo& w, const engine::AnimEvent&) { w.Sound(); });
    engine::AnimationEvents::Register<WinningTwo>("Charge", [](WinningTwo& w, const engine::AnimEvent&) { w.Charge(); });
    engine::AnimationEvents::Register<WinningTwo>("Disable", [](WinningTwo& w, const engine::AnimEvent&) { w.Disable(); });
}

void WinningTwo::Sound() {
    if (AudioHandler::instance) AudioHandler::instance->PlayTreasure();
}

void WinningTwo::Charge() {
    if (charged) return;
    // Set before paying, so a repeated event, or a Cut after the event, adds nothing.
    charged = true;
    CollectibleCounter::Charge(CollectibleCounter::coinCounter, Currency::coins, amount);
    // The win was saved before its reward came; the reward is saved as it lands.
    if (Mess* mess = Mess::instance) mess->Save();
}

void WinningTwo::Cut() {
    // An inactive object means that no pop is showing, so there is nothing to pay or hide.
    if (!gameObject()->activeSelf()) return;
    // Cut before the Charge event, a pop with the default amount pays its 10 coins here; cut after
    // it, this call returns at once.
    Charge();
    if (setCameraUI) setCameraUI(false);
    gameObject()->SetActive(false);
    if (engine::GameObject* other = otherObj.Get()) other->SetActive(false);
}

// Does not pay, so the animation has to send Charge before Disable.
void WinningTwo::Disable() {
    if (setCameraUI) setCameraUI(false);
    if (doWinningIn) doWinningIn();
    gameObject()->SetActive(false);
    if (engine::GameObject* other = otherObj.Get()) other->SetActive(false);
}

void WinningTwo::Reflect(engine::Reflector& r) {
    r.Field("amount", amount);
    r.Field("text", text ? text->text : std::string());
    r.Field("shown", gameObject()->activeSelf());
    r.Field("charged", charged);
    // What the balance has gained since the pop came up (the reward, once it is paid).
    r.Field("coinsSincePop", CollectibleCounter::coinCounter ? CollectibleCounter::coinCounter->count - coinsAtPop : 0);
}

}  // namespace game

// A HUD balance (coins or gems): shows the game manager's balance and plays "Collect"
// whenever it is charged, paid from, or changed elsewhere.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "game/data/Currency.h"

namespace game {

class CollectibleCounter : public engine::ComponentT<CollectibleCounter> {
    BEATROLL_COMPONENT(CollectibleCounter)
    static inline CollectibleCounter* coinCounter = nullptr;
    static inline CollectibleCounter* gemCounter = nullptr;

    Currency currency = Currency::coins;  // set in the scene
    engine::Handle<engine::Animator> anim;
    engine::Handle<engine::Text> text;
    int count = 0;

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe(int currCount);
    void Charge(int i);
    void SetText();
    // Charges the counter when there is one, else the game manager's balance directly.
    static void Charge(CollectibleCounter* counter, Currency currency, int i);

private:
    // The game manager's balance this counter shows (null without a game manager).
    int* Balance() const;
};

}  // namespace game

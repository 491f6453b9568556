// The purchase confirmation dialog: asks the question with the price on its yes button,
// pays through the game manager on yes, and shows "Not Enough …" when the balance is short.
#pragma once
#include <functional>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "game/data/Currency.h"
#include "game/ui/ButtonField.h"

namespace game {

class YouSure : public engine::ComponentT<YouSure> {
    BEATROLL_COMPONENT(YouSure)
    static inline YouSure* instance = nullptr;

    engine::Handle<ButtonField> yes, cancel;
    engine::Handle<engine::Text> question;
    engine::Handle<engine::Text> yesText;
    engine::Handle<engine::Animator> notEnough;  // shown outside the dialog, with a text child
    int cost = 0;
    Currency currency = Currency::coins;
    std::function<void()> callback;

    // Before the shops, which may ask for the dialog in their own start.
    int ExecutionOrder() const override { return -60; }
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    void RequestScreen(int cost, Currency currency, std::function<void()> callback, const std::string& question);
    void IndicateTooFew(const std::string& currencyName);
    void CancelPayment(int i);
    void PerformPayment(int i);

private:
    void SetButtonsClickable(bool on);
    void Trigger(const char* name);
};

}  // namespace game

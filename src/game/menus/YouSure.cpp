/*
 * Asks the player to confirm a purchase and passes a yes on to Mess. RequestScreen checks the
 * balance, stores cost, currency and callback, and opens the dialog; PerformPayment later hands
 * those stored values over, while CancelPayment only closes. The buttons take taps only between
 * opening and the first answer.
 */
#include "game/menus/YouSure.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/menus/ItemMenu.h"

namespace game {

void YouSure::Start() {
    instance = this;
    // The button callbacks hold a handle, not a bare this, and do nothing once it is empty.
    engine::Handle<YouSure> self(this);
    if (ButtonField* c = cancel.Get()) c->StartMe([self](int i) { if (self) self->CancelPayment(i); }, 0);
    if (ButtonField* y = yes.Get()) y->StartMe([self](int i) { if (self) self->PerformPayment(i); }, 0);
    // Modal: while it asks, the arrows, the corner buttons and the lists beneath take no press.
    ButtonField::modal = engine::Handle<engine::GameObject>(gameObject());
    gameObject()->SetActive(false);
}

void YouSure::OnDestroy() {
    // Clears the pointer only if it is still this dialog's, so one that started later stays
    // registered.
    if (instance == this) instance = nullptr;
}

void YouSure::Trigger(const char* name) {
    if (auto* a = gameObject()->GetComponent<engine::Animator>()) a->SetTrigger(name);
}

void YouSure::SetButtonsClickable(bool on) {
    if (ButtonField* y = yes.Get()) y->canClick = on;
    if (ButtonField* c = cancel.Get()) c->canClick = on;
}

void YouSure::RequestScreen(int c, Currency cur, std::function<void()> cb, const std::string& q) {
    const Mess* mess = Mess::instance;
    // A balance equal to the cost passes. A refused request returns before the fields below
    // change, and without a Mess the balance is not checked.
    if (cur == Currency::coins && mess && mess->coins < c) {
        IndicateTooFew("Coins");
        return;
    }
    if (cur == Currency::gems && mess && mess->gems < c) {
        IndicateTooFew("Gems");
        return;
    }
    cost = c;
    currency = cur;
    callback = std::move(cb);
    if (engine::Text* t = question.Get()) t->text = q;
    if (engine::Text* t = yesText.Get()) t->text = cur == Currency::coins || cur == Currency::gems ? ItemMenu::PriceText(c, cur) : "Watch Ad";
    // Start and an ad payment leave the object inactive, whereas the other ways out only play
    // "Out", so it is switched on only when needed.
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    Trigger("In");
    SetButtonsClickable(true);
}

void YouSure::IndicateTooFew(const std::string& currencyName) {
    engine::Animator* a = notEnough.Get();
    if (!a) return;
    if (auto* t = a->gameObject()->GetComponentInChildren<engine::Text>(true)) t->text = "Not Enough " + currencyName;
    if (a->gameObject()->activeSelf()) a->SetTrigger("In");
    else a->gameObject()->SetActive(true);
}

void YouSure::CancelPayment(int) {
    Trigger("Out");
    SetButtonsClickable(false);
}

void YouSure::PerformPayment(int) {
    // The dialog takes one payment per opening: a second tap during its way out pays nothing.
    SetButtonsClickable(false);
    if (currency == Currency::ad) gameObject()->SetActive(false);
    else Trigger("Out");
    if (Mess::instance) Mess::instance->RequestPurchase(cost, currency, callback);
}

void YouSure::Reflect(engine::Reflector& r) {
    r.Ref("yes", yes);
    r.Ref("cancel", cancel);
    r.Field("cost", cost);
    r.Field("currency", currency);
    r.Field("question", question ? question->text : std::string());
    r.Field("yesText", yesText ? yesText->text : std::string());
    const engine::Text* notice = notEnough ? notEnough->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
    r.Field("notEnough", notice && notEnough->gameObject()->activeSelf() ? notice->text : std::string());
    r.Field("shown", gameObject() && gameObject()->activeSelf());
    // Waiting for an answer: shown and its buttons still take a tap.
    r.Field("asking", gameObject() && gameObject()->activeSelf() && yes && yes->canClick);
}

}  // namespace game

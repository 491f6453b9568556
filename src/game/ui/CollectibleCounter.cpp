/*
 * Shows the coin or gem balance as text and keeps it in step with the number held by Mess. `count`
 * is the value last shown: Charge writes it and the balance together, while Update notices when
 * the balance was changed elsewhere. The static coinCounter and gemCounter give access to the
 * counter started last for each currency.
 */
#include "game/ui/CollectibleCounter.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"

namespace game {

void CollectibleCounter::Start() {
    (currency == Currency::coins ? coinCounter : gemCounter) = this;
    if (const int* balance = Balance()) StartMe(*balance);
}

// The comparison protects a counter that registered after this one.
void CollectibleCounter::OnDestroy() {
    if (coinCounter == this) coinCounter = nullptr;
    if (gemCounter == this) gemCounter = nullptr;
}

int* CollectibleCounter::Balance() const {
    Mess* mess = Mess::instance;
    if (!mess) return nullptr;
    return currency == Currency::coins ? &mess->coins : &mess->gems;
}

// Overwrites the balance with currCount; Start passes the balance itself, which leaves it
// unchanged.
void CollectibleCounter::StartMe(int currCount) {
    anim = gameObject()->GetComponent<engine::Animator>();
    if (!text) text = gameObject()->GetComponentInChildren<engine::Text>(true);
    count = currCount;
    if (int* balance = Balance()) *balance = count;
    SetText();
}

void CollectibleCounter::Charge(int i) {
    count = Mess::AddToBalance(count, i);
    // Without this write Update would see a difference and set the count back.
    if (int* balance = Balance()) *balance = count;
    SetText();
    if (engine::Animator* a = anim.Get()) a->SetTrigger("Collect");
}

// With no counter to show it, the amount goes straight to the balance; without a Mess it is
// dropped.
void CollectibleCounter::Charge(CollectibleCounter* counter, Currency currency, int i) {
    if (counter) {
        counter->Charge(i);
        return;
    }
    if (Mess* mess = Mess::instance) {
        int& balance = currency == Currency::coins ? mess->coins : mess->gems;
        balance = Mess::AddToBalance(balance, i);
    }
}

void CollectibleCounter::Update() {
    // Purchases pay from the game manager's balance directly; show what they left.
    const int* balance = Balance();
    // Reacts to a rise or a fall. Taking over the value first makes the animation trigger once per
    // change, not once per frame.
    if (balance && *balance != count) {
        count = *balance;
        SetText();
        if (engine::Animator* a = anim.Get()) a->SetTrigger("Collect");
    }
}

void CollectibleCounter::SetText() {
    if (engine::Text* t = text.Get()) t->text = std::to_string(count);
}

void CollectibleCounter::Reflect(engine::Reflector& r) {
    r.Field("count", count);
    r.Field("currency", currency);
}

}  // namespace game

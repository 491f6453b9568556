/*
 * Sells coin packs for gems. Prices, coin amounts and labels are matched by index, so their lists
 * must keep the same order.
 */
#include "game/menus/BuyersMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/ui/CollectibleCounter.h"

namespace game {

void BuyersMenu::Start() {
    ItemMenu::Start();
    for (size_t i = 0; i < amountTexts.size() && i < coinAmounts.size(); ++i)
        if (engine::Text* t = amountTexts[i].Get()) t->text = std::to_string(coinAmounts[i]);
    DoCosts();
    DoBFs();
    gameObject()->SetActive(false);
}

void BuyersMenu::CreateItems() {
    allItems.clear();
    // Packs are consumable, so they share save id 0 instead of having one each.
    for (int price : packPrices) allItems.push_back({.saveID = 0, .cost = price, .currency = Currency::gems, .consumable = true, .bought = false});
}

void BuyersMenu::ApplyPurchase() {
    // The base class handles the purchase before the pack's coins go to the counter.
    ItemMenu::ApplyPurchase();
    if (currItem >= 0 && currItem < static_cast<int>(coinAmounts.size()))
        CollectibleCounter::Charge(CollectibleCounter::coinCounter, Currency::coins, coinAmounts[static_cast<size_t>(currItem)]);
}

void BuyersMenu::Reflect(engine::Reflector& r) {
    ItemMenu::Reflect(r);
    r.Field("coinAmounts", coinAmounts);
}

}  // namespace game

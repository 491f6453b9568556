// The coin pack shop: five packs bought with gems, again and again; each purchase adds
// the pack's coins to the balance.
#pragma once
#include <vector>

#include "engine/ui/Text.h"
#include "game/menus/ItemMenu.h"

namespace game {

class BuyersMenu : public ItemMenuT<BuyersMenu> {
    BEATROLL_COMPONENT(BuyersMenu)
    static constexpr int packPrices[5] = {5, 10, 18, 40, 70};

    std::vector<int> coinAmounts;
    std::vector<engine::Handle<engine::Text>> amountTexts;

    BuyersMenu() { objectType = "currency"; }
    int ExecutionOrder() const override { return -40; }  // the shops start before their panel hides them
    void Start() override;
    void CreateItems() override;
    void ApplyPurchase() override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game

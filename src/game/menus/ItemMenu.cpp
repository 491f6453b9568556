/*
 * Runs a shop's life from loading to purchase. Start lets the subclass fill allItems, reads the
 * owned flags from the store, picks the stored selection and applies it. A click then goes through
 * SelectItem: an owned item is applied at once, another is remembered in nextItem until the
 * purchase is confirmed and ApplyPurchase runs. Store keys are objectType for the selection and
 * objectType followed by the saveID for each owned flag.
 */
#include "game/menus/ItemMenu.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"
#include "game/core/Mess.h"
#include "game/core/MusicShop.h"
#include "game/menus/YouSure.h"
#include "game/core/Services.h"

namespace game {

// Consumables keep bought false, so a click on one always leads to a purchase. A missing key reads
// as 0, not owned, unless the item costs 0.
void ItemMenu::Item::StartMe(const std::string& type) {
    if (consumable) return;
    bought = Services::Store().GetInt(type + std::to_string(saveID), 0) == 1 || cost == 0;
}

// A cost of 40 in a currency whose enum value is 2 gives "40<sprite=2>"; for ads the number is
// replaced by "Ad".
std::string ItemMenu::PriceText(int cost, Currency currency) {
    return fmt::format("{}<sprite={}>", currency == Currency::ad ? std::string("Ad") : std::to_string(cost),
                       static_cast<int>(currency));
}

void ItemMenu::Start() {
    firstTime = true;
    // The items must exist before their flags are read and before StoredItem, which may search
    // them.
    CreateItems();
    for (Item& item : allItems) item.StartMe(objectType);
    currItem = StoredItem(Services::Store().GetInt(objectType, 0));
    if (!ValidItem(currItem)) {
        // A stored selection outside the shop (its item list changed): the first item.
        if (!allItems.empty()) engine::Log::Info("{} {} is not an item (there are {}); using 0", objectType, currItem, allItems.size());
        currItem = 0;
    }
    justPurchased = false;
    ApplyItem();
}

void ItemMenu::SetTagText(engine::GameObject* tag, const std::string& text) {
    if (auto* t = tag->GetComponentInChildren<engine::Text>(true)) t->text = text;
}

// The two indices differ where a shop shows one item under several tags. Either one out of range,
// or a missing tag, changes nothing.
void ItemMenu::DecideOnCost(int itemIndex, int costIndex) {
    if (!ValidItem(itemIndex) || costIndex < 0 || costIndex >= static_cast<int>(costs.size())) return;
    engine::GameObject* tag = costs[static_cast<size_t>(costIndex)].Get();
    if (!tag) return;
    const Item& item = allItems[static_cast<size_t>(itemIndex)];
    if (item.bought) {
        tag->SetActive(false);
        return;
    }
    tag->SetActive(true);
    SetTagText(tag, PriceText(item.cost, item.currency));
}

void ItemMenu::DoCosts() {
    for (int i = 0; i < static_cast<int>(costs.size()); ++i) DecideOnCost(i, i);
}

void ItemMenu::DoBFs() {
    // The callbacks hold a handle and look the menu up at each click, so a click after the menu is
    // gone does nothing.
    engine::Handle<engine::Component> self(this);
    for (int k = 0; k < static_cast<int>(bfsToInitialize.size()); ++k) {
        if (ButtonField* bf = bfsToInitialize[static_cast<size_t>(k)].Get())
            bf->StartMe([self](int i) { if (auto* m = dynamic_cast<ItemMenu*>(self.Get())) m->SelectItem(i); }, k);
    }
}

std::string ItemMenu::Question() const {
    if (objectType == "currency") return "Buy Coins?";
    return std::string("Unlock ") + (objectType == "character" ? "Ball?" : "Song?");
}

void ItemMenu::SelectItem(int index) {
    if (!ValidItem(index)) return;
    const Item& item = allItems[static_cast<size_t>(index)];
    if (item.bought) {
        currItem = index;
        ApplyItem();
        return;
    }
    // The confirmation comes later, so the choice waits here and currItem stays unchanged if the
    // purchase never goes through.
    nextItem = index;
    engine::Handle<engine::Component> self(this);
    auto apply = [self] { if (auto* m = dynamic_cast<ItemMenu*>(self.Get())) m->ApplyPurchase(); };
    if (showYouSureScreen && YouSure::instance) YouSure::instance->RequestScreen(item.cost, item.currency, apply, Question());
    else if (Mess::instance) Mess::instance->RequestPurchase(item.cost, item.currency, apply);
}

// Runs as the purchase callback. Consumables stop before the owned flag is set, so a shop selling
// them overrides this to hand out the goods.
void ItemMenu::ApplyPurchase() {
    if (!ValidItem(nextItem)) return;
    currItem = nextItem;
    Item& item = allItems[static_cast<size_t>(currItem)];
    if (item.consumable) return;
    item.bought = true;
    if (currItem < static_cast<int>(costs.size()))
        if (engine::GameObject* tag = costs[static_cast<size_t>(currItem)].Get()) tag->SetActive(false);
    justPurchased = true;
    ApplyItem();
}

void ItemMenu::Save() {
    auto& store = Services::Store();
    store.SetInt(objectType, currItem);
    for (const Item& item : allItems)
        if (item.saveID != MusicShop::pendingSaveID)  // a song still being prepared has no key yet
            store.SetInt(objectType + std::to_string(item.saveID), item.bought ? 1 : 0);
}

void ItemMenu::Reflect(engine::Reflector& r) {
    r.Field("showYouSureScreen", showYouSureScreen);
    r.Field("objectType", objectType);
    r.Field("currItem", currItem);
    r.Field("firstTime", firstTime);
    r.Field("nextItem", nextItem);
    r.Field("justPurchased", justPurchased);
    // These lists are local copies with one slot per item; nothing is written back to allItems.
    std::vector<int> bought, cost, currency, saveID;
    for (const Item& i : allItems) {
        bought.push_back(i.bought ? 1 : 0);
        cost.push_back(i.cost);
        currency.push_back(static_cast<int>(i.currency));
        saveID.push_back(i.saveID);
    }
    r.Field("bought", bought);
    r.Field("itemCosts", cost);
    r.Field("itemCurrencies", currency);
    r.Field("itemSaveIDs", saveID);
    r.Ref("costs", costs);
    r.Ref("bfsToInitialize", bfsToInitialize);
}

}  // namespace game

// The shop base of every shop (songs, ball skins, coin packs): items with owned flags and
// price tags, a click selects an owned item or buys it through the confirmation dialog.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/data/Currency.h"
#include "game/ui/ButtonField.h"

namespace game {

class ItemMenu : public engine::Component {
public:
    // One item of a shop. Consumable items (coin packs) are bought again every time.
    struct Item {
        int saveID = 0;
        int cost = 0;
        Currency currency = Currency::coins;
        bool consumable = false;
        bool bought = false;

        // Reads the owned flag: stored 1 under objectType + saveID, or free.
        void StartMe(const std::string& objectType);
    };

    // The text of a price: the amount (or "Ad") and the currency's sprite.
    static std::string PriceText(int cost, Currency currency);

    bool showYouSureScreen = true;
    std::vector<Item> allItems;
    std::string objectType;  // the shop's store key
    int currItem = 0;
    std::vector<engine::Handle<engine::GameObject>> costs;  // one price tag per item, with a text child
    bool firstTime = false;
    std::vector<engine::Handle<ButtonField>> bfsToInitialize;
    int nextItem = 0;
    bool justPurchased = false;

    void Start() override;
    virtual void DecideOnCost(int itemIndex, int costIndex);
    virtual void SelectItem(int index);
    virtual void ApplyItem() {}
    virtual void ApplyPurchase();
    virtual void CreateItems() {}

    void DoCosts();
    void DoBFs();
    virtual void Save();
    // The item to start on, from the stored selection `stored` (a shop may keep more than the index).
    virtual int StoredItem(int stored) const { return stored; }
    // The question the dialog asks for this shop's purchases.
    std::string Question() const;
    void Reflect(engine::Reflector& r) override;

protected:
    // The price tag's text (its first text below the tag).
    static void SetTagText(engine::GameObject* tag, const std::string& text);
    bool ValidItem(int i) const { return i >= 0 && i < static_cast<int>(allItems.size()); }
};

template <class T>
class ItemMenuT : public ItemMenu {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

}  // namespace game

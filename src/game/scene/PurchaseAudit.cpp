/*
 * Each read of the `audit` root runs one Advance, which compares balances, ad rewards and
 * ownership with those of the read before, kept in the single `audit` record. Payments add to a
 * credit per currency and newly owned things draw on it. A credit still below zero on the second
 * read in a row counts as unpaid.
 */
#include "game/scene/PurchaseAudit.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/app/Automation.h"
#include "engine/core/Time.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/menus/BallsMenu.h"
#include "game/menus/MusicSelection.h"
#include "game/scene/ServiceSetup.h"

namespace game {
namespace {

constexpr int currencies = static_cast<int>(Currency::ad) + 1;  // coins, gems, watched ads
// Counted in reads of the root, not in time.
constexpr int creditLifetimeReads = 120;

struct Thing {
    int cost = 0;
    int currency = 0;
    bool owned = false;
};

struct Audit {
    const Mess* mess = nullptr;  // the manager the baseline belongs to; a new scene starts over
    int coins = 0, gems = 0, rewards = 0;
    std::map<std::string, bool> owned;
    // Above zero it is payment not yet matched to a thing, below zero a thing not yet paid for;
    // indexed by the Currency value, as are the next two.
    int credit[currencies] = {};
    int creditAge[currencies] = {};
    bool owing[currencies] = {};
    int lowestCoins = 0, lowestGems = 0;
    long long reads = 0, purchases = 0, unpaid = 0;
    std::string firstUnpaid, lastPurchase;
};
Audit audit;

// Every non-consumable thing that can be owned: songs, ball skins and worlds.
std::map<std::string, Thing> OwnableNow() {
    std::map<std::string, Thing> things;
    auto shop = [&](const ItemMenu* menu) {
        if (!menu) return;
        for (const ItemMenu::Item& item : menu->allItems)
            if (!item.consumable) things[menu->objectType + std::to_string(item.saveID)] = {item.cost, static_cast<int>(item.currency), item.bought};
    };
    shop(MusicSelection::instance);
    shop(BallsMenu::instance);
    if (const Menu* menu = Menu::instance; menu && Mess::instance) {
        const auto& maps = Mess::instance->maps;
        for (size_t w = 0; w < menu->mapBought.size() && w < maps.size(); ++w)
            things["map" + std::to_string(w)] = {maps[w].cost, static_cast<int>(maps[w].currency), menu->mapBought[w]};
    }
    return things;
}

void Advance() {
    const Mess* mess = Mess::instance;
    if (!mess) return;
    const int rewards = Services::Ads().RewardsEarned();
    const auto things = OwnableNow();
    // The first read with a manager only records the baseline, so what is already owned or spent
    // by then is not judged.
    if (audit.mess != mess) {
        audit = {};
        audit.mess = mess;
        audit.coins = audit.lowestCoins = mess->coins;
        audit.gems = audit.lowestGems = mess->gems;
        audit.rewards = rewards;
        for (const auto& [name, thing] : things) audit.owned[name] = thing.owned;
        return;
    }
    ++audit.reads;
    // Only falls in a balance count as payment: coins going from 500 to 380 give 120, while a rise
    // gives 0. Ads work the other way round, by rewards gained.
    const int paid[currencies] = {std::max(0, audit.coins - mess->coins), std::max(0, audit.gems - mess->gems),
                                  std::max(0, rewards - audit.rewards)};
    for (int c = 0; c < currencies; ++c) {
        // The age grows on every read without a payment and restarts with the next one, so
        // leftover credit goes on the 121st such read. Debts are left to the last loop.
        if (paid[c] > 0) {
            audit.credit[c] += paid[c];
            audit.creditAge[c] = 0;
        } else if (++audit.creditAge[c] > creditLifetimeReads && audit.credit[c] > 0) {
            audit.credit[c] = 0;
        }
    }
    for (const auto& [name, thing] : things) {
        // A thing seen for the first time, such as from a menu that appears later, is only
        // recorded and not charged.
        auto [it, isNew] = audit.owned.try_emplace(name, thing.owned);
        if (isNew || it->second == thing.owned) continue;
        it->second = thing.owned;
        if (!thing.owned || thing.cost <= 0) continue;  // free things and a dropped ownership cost nothing
        const int currency = std::clamp(thing.currency, 0, currencies - 1);
        // May go below zero: a 120 coin skin seen before its payment leaves -120, and the 120 coin
        // drop on the next read brings it back to 0.
        audit.credit[currency] -= currency == static_cast<int>(Currency::ad) ? 1 : thing.cost;  // an ad buys one thing
        ++audit.purchases;
        audit.lastPurchase = fmt::format("{} for {} of currency {} at frame {}", name, thing.cost, currency,
                                         engine::Automation::FramesSinceStart());
    }
    // A debt may stand for one read (ownership shown a frame before the payment), not two.
    for (int c = 0; c < currencies; ++c) {
        if (audit.credit[c] >= 0) {
            audit.owing[c] = false;
            continue;
        }
        if (!audit.owing[c]) {
            audit.owing[c] = true;
            continue;
        }
        // Clearing the credit afterwards makes one debt count once instead of on every later read.
        ++audit.unpaid;
        if (audit.firstUnpaid.empty())
            audit.firstUnpaid = fmt::format("{} short of currency {} after {}", -audit.credit[c], c, audit.lastPurchase);
        audit.credit[c] = 0;
        audit.owing[c] = false;
    }
    // Moved only after the comparisons above, which need the previous read's values.
    audit.coins = mess->coins;
    audit.gems = mess->gems;
    audit.rewards = rewards;
    audit.lowestCoins = std::min(audit.lowestCoins, mess->coins);
    audit.lowestGems = std::min(audit.lowestGems, mess->gems);
}

}  // namespace

void PurchaseAudit::Register() {
    engine::Automation::RegisterRoot("audit", [] {
        Advance();
        return nlohmann::json{{"reads", audit.reads},          {"purchases", audit.purchases},
                              {"unpaid", audit.unpaid},        {"firstUnpaid", audit.firstUnpaid},
                              {"lastPurchase", audit.lastPurchase}, {"lowestCoins", audit.lowestCoins},
                              {"lowestGems", audit.lowestGems}, {"adRewards", audit.rewards}};
    });
}

}  // namespace game

/*
 * Keeps per-song integers in memory over the key-value store, and provides a cosine ease. Value
 * fills an element on its first read, and Save writes back the filled ones; both build the key
 * from the shop's save number, so neither reaches the store without a current shop.
 */
#include "game/core/Zandor.h"

#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "game/core/MusicShop.h"
#include "game/core/Services.h"

namespace Zandor {

// A negative length gives an empty array instead of wrapping to a huge size.
inte::inte(int length, std::string key) : values(static_cast<size_t>(length > 0 ? length : 0), -1), key(std::move(key)) {}

int inte::Value(int i) {
    if (i < 0 || i >= static_cast<int>(values.size())) {
        engine::Log::Info("{}: no song {} (the shop has {})", key, i, values.size());
        return 0;
    }
    int& v = values[static_cast<size_t>(i)];
    if (v == -1) {
        const game::MusicShop* shop = game::MusicShop::Current();
        if (!shop) return 0;  // no shop yet: nothing to load from, and nothing is kept
        if (!shop->Saves(i)) return 0;  // still being prepared: its key is not known yet
        v = game::Services::Store().GetInt(key + std::to_string(shop->SaveNumber(i)), 0);
    }
    return v;
}

void inte::Save() const {
    const game::MusicShop* shop = game::MusicShop::Current();
    if (!shop) {
        engine::Log::Info("{}: no music shop to take save numbers from; not saved", key);
        return;
    }
    auto& store = game::Services::Store();
    for (size_t i = 0; i < values.size(); ++i) {
        // Skipping -1 keeps the marker from overwriting a stored number that was never read.
        if (values[i] == -1 || !shop->Saves(static_cast<int>(i))) continue;
        store.SetInt(key + std::to_string(shop->SaveNumber(static_cast<int>(i))), values[i]);
    }
}

namespace Math {
float LerpAndBack(float usualVal, float highVal, float progress) {
    // From 1 to 3 at progress 0.25 the cosine is 0, giving 1 + 2 × 1 × 0.5 = 2.
    return usualVal + (highVal - usualVal) * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * progress)) * 0.5f;
}
}  // namespace Math

}  // namespace Zandor

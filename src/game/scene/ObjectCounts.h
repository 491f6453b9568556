// The `objects` state root: counts of live objects by kind, filled by every area that
// places objects (obstacles, coins, gems, chunks, plants, pillars) without overwriting another's.
#pragma once
#include <functional>
#include <string>

namespace game {

struct ObjectCounts {
    // Adds or replaces the counter of one kind; the root is registered on first use.
    static void Add(const std::string& kind, std::function<int()> count);
    static void Reset();
};

}  // namespace game

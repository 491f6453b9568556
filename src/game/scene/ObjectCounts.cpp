/*
 * Keeps one table of counting functions, keyed by kind, and runs them afresh each time the
 * `objects` root is read.
 */
#include "game/scene/ObjectCounts.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/app/Automation.h"

namespace game {
namespace {
std::map<std::string, std::function<int()>>& Counters() {
    static std::map<std::string, std::function<int()>> counters;
    return counters;
}
}  // namespace

void ObjectCounts::Add(const std::string& kind, std::function<int()> count) {
    Counters()[kind] = std::move(count);
    engine::Automation::RegisterRoot("objects", [] {
        nlohmann::json out = nlohmann::json::object();
        // An empty function reports 0, since calling it would throw; going through Counters() here
        // picks up later kinds.
        for (const auto& [name, counter] : Counters()) out[name] = counter ? counter() : 0;
        return out;
    });
}

void ObjectCounts::Reset() { Counters().clear(); }

}  // namespace game

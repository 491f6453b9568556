/*
 * Keeps an int or a float under each key in a sorted map and never converts between them: a getter
 * checks which type the variant holds. Saving touches no disk; it reports whatever error the test
 * hook set.
 */
#include "platform/MemoryKeyValueStore.h"

#include "engine/core/Log.h"

#include <cmath>

namespace platform {

int MemoryKeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    const auto it = entries.find(key);
    if (it == entries.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float MemoryKeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    const auto it = entries.find(key);
    if (it == entries.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

void MemoryKeyValueStore::SetInt(const std::string& key, int value) { entries[key] = value; }

void MemoryKeyValueStore::SetFloat(const std::string& key, float value) {
    // Checked before the map is touched, so a refused value leaves the key's old value and type in
    // place.
    if (!std::isfinite(value)) {
        engine::Log::Warning("Store: refused non-finite value for key \"{}\"", key);
        return;
    }
    entries[key] = value;
}

bool MemoryKeyValueStore::HasKey(const std::string& key) const { return entries.contains(key); }

void MemoryKeyValueStore::DeleteKey(const std::string& key) { entries.erase(key); }

bool MemoryKeyValueStore::Save() {
    // Failed saves are counted too.
    ++saveCount;
    lastSaveError = failWith;
    return failWith == 0;
}

nlohmann::json MemoryKeyValueStore::Snapshot() const {
    // An empty store gives {} and not null, because the object is made before the loop.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : entries) {
        if (const int* i = std::get_if<int>(&value))
            out[key] = *i;
        else
            out[key] = FloatAsJsonNumber(std::get<float>(value));
    }
    return out;
}

}  // namespace platform

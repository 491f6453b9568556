// The key-value store kept in memory only: the test double, and the table of entries
// that the file-backed store loads into and writes out.
#pragma once
#include "platform/KeyValueStore.h"

#include <map>
#include <variant>

namespace platform {

class MemoryKeyValueStore : public KeyValueStore {
public:
    using Value = std::variant<int, float>;
    using Entries = std::map<std::string, Value, std::less<>>;

    int GetInt(const std::string& key, int defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    // A NaN or infinity cannot be written to the save file; it is refused with a log line.
    void SetFloat(const std::string& key, float value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    // Counts the request; nothing to write (fails with the error set by FailSaves, if any).
    bool Save() override;
    int LastSaveError() const override { return lastSaveError; }
    nlohmann::json Snapshot() const override;

    const Entries& All() const { return entries; }
    void Clear() { entries.clear(); }
    int SaveCount() const { return saveCount; }
    // Test hook: from now on every Save() fails with this errno (0: they succeed again).
    void FailSaves(int error) { failWith = error; }

private:
    Entries entries;
    int saveCount = 0;
    int failWith = 0;
    int lastSaveError = 0;
};

}  // namespace platform

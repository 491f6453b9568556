// The key-value store kept in <dataDir>/progress.json: loaded once at start, written whole
// by Save() as a new file renamed over the old one, so a crash leaves old or new contents.
// Each save writes a temp file of its own (progress.json.tmp-<pid>-<n>), locked while it is
// written and renamed, so two games on one folder never write or rename each other's file;
// loading removes the unlocked ones a killed writer left behind.
#pragma once
#include "platform/MemoryKeyValueStore.h"

#include <filesystem>

namespace platform {

class FileKeyValueStore : public KeyValueStore {
public:
    static constexpr const char* FileName = "progress.json";
    // Every temp file's name starts with FileName followed by this.
    static constexpr const char* TempSuffix = ".tmp";
    static constexpr int FormatVersion = 1;

    // Loads the file; a damaged or unreadable one is moved aside and the store starts empty.
    explicit FileKeyValueStore(std::filesystem::path dataDir);

    int GetInt(const std::string& key, int defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    bool Save() override;
    nlohmann::json Snapshot() const override;

    const std::filesystem::path& Path() const { return path; }
    // Where a damaged file was moved at load; empty when none was.
    const std::filesystem::path& MovedAsidePath() const { return movedAside; }
    // Test hook: Save() stops after the temp file is written and synced, as a crash would.
    void SimulateCrashBeforeRename(bool crash) { crashBeforeRename = crash; }

private:
    void Load();
    void RemoveStaleTempFiles() const;
    bool Parse(const std::string& text, std::string& why);
    void MoveAside(const std::string& why);
    std::string Serialise() const;

    std::filesystem::path dataDir;
    std::filesystem::path path;
    std::filesystem::path movedAside;
    MemoryKeyValueStore entries;
    bool crashBeforeRename = false;
};

}  // namespace platform

// The key-value store kept in <dataDir>/progress.json: loaded once at start, written whole
// by Save() as a new file renamed over the old one, so a crash leaves old or new contents.
// Each save writes a temp file of its own (progress.json.tmp-<pid>-<n>), locked while it is
// written and renamed, so two games on one folder never write or rename each other's file;
// loading removes the unlocked ones a killed writer left behind.
// Only a regular file of at most MaxFileBytes is read: a FIFO or a device named progress.json
// (or linked from it) is not a save. A save that cannot be read is left alone and saving stops,
// so a file the game may not read is never replaced by defaults.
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
    // No save comes near this; a larger file is damage and is not read.
    static constexpr long long MaxFileBytes = 16ll << 20;

    // What loading found.
    enum class LoadResult {
        Missing,     // no file: a first launch
        Loaded,      // the file's contents are the store
        MovedAside,  // a damaged file was set aside (MovedAsidePath), the store starts empty
        Unreadable,  // the file could not be read (LoadProblem says why): left alone, saving is off
    };

    // Loads the file; a damaged one is moved aside and the store starts empty.
    explicit FileKeyValueStore(std::filesystem::path dataDir);

    int GetInt(const std::string& key, int defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    // Writes nothing (false, with LastSaveError 0) once loading found the file unreadable.
    bool Save() override;
    int LastSaveError() const override { return lastSaveError; }
    // Whether a save could be written now (a temp file made and removed again): false, with
    // LastSaveError set, for a folder the game may not write. Lets a launch say so before the
    // player earns anything. True when saving is off (loading said why).
    bool CanSave();
    nlohmann::json Snapshot() const override;

    const std::filesystem::path& Path() const { return path; }
    // Where a damaged file was moved at load; empty when none was.
    const std::filesystem::path& MovedAsidePath() const { return movedAside; }
    LoadResult Loading() const { return loadResult; }
    // Why the file could not be read or was damaged (empty when it loaded).
    const std::string& LoadProblem() const { return loadProblem; }
    // The errno of an unreadable file (0 when it was not a matter of errno, e.g. a FIFO).
    int LoadError() const { return loadError; }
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
    LoadResult loadResult = LoadResult::Missing;
    std::string loadProblem;
    int loadError = 0;
    int lastSaveError = 0;
    MemoryKeyValueStore entries;
    bool crashBeforeRename = false;
};

}  // namespace platform

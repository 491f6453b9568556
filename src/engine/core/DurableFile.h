// Files that survive a crash or a power cut: written to a temp file, synced, renamed into
// place and the folder synced; folders created level by level with each parent synced.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class DurableFile {
public:
    // Why a write failed: errno and one line naming the file.
    struct Failure {
        int error = 0;
        std::string line;
    };
    // Replaces `path` with `bytes` atomically; a reader sees the old file or the new one whole.
    static bool Write(const std::filesystem::path& path, std::string_view bytes, Failure* failure = nullptr);
    // Creates `dir` and its missing parents, syncing the folder above each new one.
    static bool CreateFolders(const std::filesystem::path& dir, Failure* failure = nullptr);
    static void SyncFolder(const std::filesystem::path& dir);
    // Removes the temp files a killed writer left in `dir`.
    static void RemoveStaleTemps(const std::filesystem::path& dir);
    // A short reason for the player: "disk full" for a full disk or quota, else errno's text.
    static std::string Reason(int error);
    static constexpr const char* tempMarker = ".part-";
};

}  // namespace engine

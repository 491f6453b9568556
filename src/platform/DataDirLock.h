// One game per data folder: an exclusive lock on <dataDir>/beatroll.lock, held while the game
// runs. The lock is the kernel's (flock), so a killed game leaves nothing held behind.
#pragma once
#include <filesystem>
#include <string>

namespace platform {

class DataDirLock {
public:
    static constexpr const char* FileName = "beatroll.lock";

    enum class Result {
        Held,         // this process holds the folder
        HeldByOther,  // another process holds it
        Unavailable,  // no lock file could be made (why says so); nothing is held
    };

    DataDirLock() = default;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

    // Takes the folder's lock without waiting, making the folder when it is missing.
    Result Acquire(const std::filesystem::path& dataDir, std::string& why);
    void Release();
    bool Holds() const { return fd >= 0; }

private:
    int fd = -1;
};

}  // namespace platform

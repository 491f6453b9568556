/*
 * Ties the folder lock to one descriptor, fd, which is set only after flock succeeds. A failed
 * Acquire therefore leaves nothing to undo, and Release can run repeatedly.
 */
#include "platform/DataDirLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

DataDirLock::~DataDirLock() { Release(); }

DataDirLock::Result DataDirLock::Acquire(const std::filesystem::path& dataDir, std::string& why) {
    // Dropping an earlier lock first means a second call that fails ends with nothing held.
    Release();
    std::error_code ec;
    // The error is not checked here, because a missing folder makes the open below fail with a
    // reason.
    std::filesystem::create_directories(dataDir, ec);
    const std::filesystem::path path = dataDir / FileName;
    // O_NOFOLLOW: the lock file is the game's own, never something a link points at.
    const int opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (opened < 0) {
        why = path.string() + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    while (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(opened);
        if (error == EWOULDBLOCK) {
            why = path.string() + " is held by another game";
            return Result::HeldByOther;
        }
        why = path.string() + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    fd = opened;
    return Result::Held;
}

void DataDirLock::Release() {
    if (fd < 0) return;
    ::close(fd);  // closing the last descriptor drops the lock
    fd = -1;
}

}  // namespace platform

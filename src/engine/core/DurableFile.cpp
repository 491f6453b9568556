/*
 * Writes a file by filling a uniquely named temp file beside the target, syncing it, renaming it
 * over the target and syncing the folder. Missing folders are made first, from the outside in. A
 * failing step removes the temp file, and the error comes back through both errno and the optional
 * Failure.
 */
#include "engine/core/DurableFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace fs = std::filesystem;
namespace {

std::atomic<unsigned> tempCount{0};

// Sets errno again at the end, since building the text may have changed it; callers that pass no
// Failure can still read the cause there.
bool Fail(DurableFile::Failure* failure, int error, const std::string& what) {
    if (failure) {
        failure->error = error;
        failure->line = what + ": " + std::strerror(error);
    }
    errno = error;
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where the last one
        // stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero return sets no errno, so one is supplied for the caller to report.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Best effort: a folder that cannot be opened or synced is passed over without an error.
void DurableFile::SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool DurableFile::CreateFolders(const fs::path& dir, Failure* failure) {
    // The missing levels, outermost first.
    std::vector<fs::path> missing;
    // Climbs until a level exists. For a/b/c with only a present, it gathers a/b/c and then a/b,
    // which the loop below walks in reverse.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return Fail(failure, ENOTDIR, p.string());
            break;
        }
        if (errno != ENOENT) return Fail(failure, errno, p.string());
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another thread or process may have made the folder since the
        // check above.
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return Fail(failure, errno, it->string());
        SyncFolder(it->has_parent_path() ? it->parent_path() : fs::path("."));
    }
    return true;
}

bool DurableFile::Write(const fs::path& path, std::string_view bytes, Failure* failure) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!CreateFolders(dir, failure)) return false;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path;
        temp += std::string(tempMarker) + std::to_string(::getpid()) + "-" + std::to_string(tempCount.fetch_add(1));
        // O_EXCL refuses a name already in use, so a leftover temp file is never written into; the
        // loop then tries the next number.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return Fail(failure, errno, temp.string());
    }
    if (fd < 0) return Fail(failure, EEXIST, temp.string());
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Saved first, because close and unlink may overwrite errno.
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(failure, e, temp.string());
    }
    // Some file systems report a write error only on close, so the rename waits for this result.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return Fail(failure, e, temp.string());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return Fail(failure, e, path.string());
    }
    // The rename is an entry in the folder, so it may be lost in a power cut until the folder
    // itself is synced.
    SyncFolder(dir);
    return true;
}

void DurableFile::RemoveStaleTemps(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(tempMarker) != std::string::npos) stale.push_back(it->path());
    // Removal waits until the listing is done, so the folder does not change under the iterator.
    // Names match whichever process made them, so no write into this folder may be under way.
    for (const fs::path& p : stale) fs::remove(p, ec);
}

std::string DurableFile::Reason(int error) {
    if (error == ENOSPC || error == EDQUOT) return "disk full";
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace engine

#include "platform/FileKeyValueStore.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

enum class ReadOutcome { Read, Missing, Unreadable, TooLarge };

// Reads the save whole. Opened without blocking, so a FIFO without a writer cannot hang the
// launch; anything but a regular file (a FIFO, a device, a folder) is unreadable, and no more
// than MaxFileBytes is read, so a link to an endless device cannot either. On Unreadable, why
// says what and error holds errno (0 when it was the kind of file).
ReadOutcome ReadSave(const std::filesystem::path& path, std::string& text, std::string& why, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: the data folder is a file, so no save can be there (saving says why it fails).
        if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
        error = errno;
        why = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        why = std::strerror(errno);
        ::close(fd);
        return ReadOutcome::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a folder, not a file" : S_ISFIFO(info.st_mode) ? "a FIFO, not a file" : "a device, not a file";
        ::close(fd);
        return ReadOutcome::Unreadable;
    }
    if (info.st_size > FileKeyValueStore::MaxFileBytes) {
        ::close(fd);
        return ReadOutcome::TooLarge;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            why = std::strerror(errno);
            ::close(fd);
            return ReadOutcome::Unreadable;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (static_cast<long long>(text.size()) > FileKeyValueStore::MaxFileBytes) {
            ::close(fd);
            return ReadOutcome::TooLarge;  // grew while it was read
        }
    }
    ::close(fd);
    return ReadOutcome::Read;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Numbers the temp files of this process; with the pid in the name no two writers share one.
std::atomic<unsigned> tempFileCount{0};

// Creates a temp file no other writer uses and locks it; the lock lasts until the fd is closed
// and tells loaders the file is in use. -1 with errno set when no file can be made.
int OpenOwnTempFile(const std::filesystem::path& path, std::filesystem::path& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path;
        temp += std::string(FileKeyValueStore::TempSuffix) + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(tempFileCount.fetch_add(1));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // left by an earlier process with the same pid
            return -1;
        }
        // Where locks are not supported, loaders cannot lock either and so remove nothing.
        if (::flock(fd, LOCK_EX) != 0) return fd;
        // A loader may have swept the file away between its creation and the lock.
        struct stat opened{}, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(temp.c_str(), &named) == 0 && SameFile(opened, named)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

FileKeyValueStore::FileKeyValueStore(std::filesystem::path dir)
    : dataDir(std::move(dir)), path(dataDir / FileName) {
    Load();
}

int FileKeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    return entries.GetInt(key, defaultValue);
}
float FileKeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    return entries.GetFloat(key, defaultValue);
}
void FileKeyValueStore::SetInt(const std::string& key, int value) { entries.SetInt(key, value); }
void FileKeyValueStore::SetFloat(const std::string& key, float value) { entries.SetFloat(key, value); }
bool FileKeyValueStore::HasKey(const std::string& key) const { return entries.HasKey(key); }
void FileKeyValueStore::DeleteKey(const std::string& key) { entries.DeleteKey(key); }
nlohmann::json FileKeyValueStore::Snapshot() const { return entries.Snapshot(); }

void FileKeyValueStore::Load() {
    RemoveStaleTempFiles();
    std::string text, why;
    switch (ReadSave(path, text, why, loadError)) {
        case ReadOutcome::Missing: loadResult = LoadResult::Missing; return;
        case ReadOutcome::Unreadable:
            // Not damage: the file may hold progress this process only may not read. It stays
            // as it is, and nothing is saved over it.
            loadResult = LoadResult::Unreadable;
            loadProblem = why;
            engine::Log::Warning("Store: cannot read {} ({}); leaving it alone and playing without saving",
                              path.string(), why);
            return;
        case ReadOutcome::TooLarge:
            MoveAside("larger than " + std::to_string(MaxFileBytes >> 20) + " MiB");
            return;
        case ReadOutcome::Read: break;
    }
    loadResult = LoadResult::Loaded;
    if (!Parse(text, why)) {
        entries.Clear();
        MoveAside(why);
    }
}

// Accepts {"version": 1, "ints": {key: int}, "floats": {key: number}}; anything else is damage.
bool FileKeyValueStore::Parse(const std::string& text, std::string& why) {
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        why = "not a JSON object";
        return false;
    }
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != FormatVersion) {
        why = "missing or unknown \"version\"";
        return false;
    }
    static const nlohmann::json emptyObject = nlohmann::json::object();
    const auto section = [&](const char* name) -> const nlohmann::json* {
        const auto it = root.find(name);
        if (it == root.end()) return &emptyObject;
        return it->is_object() ? &*it : nullptr;
    };
    const nlohmann::json* ints = section("ints");
    const nlohmann::json* floats = section("floats");
    if (!ints || !floats) {
        why = "\"ints\" or \"floats\" is not an object";
        return false;
    }
    for (const auto& [key, value] : ints->items()) {
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                              : value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    value.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            why = "int key \"" + key + "\" does not hold a 32-bit integer";
            return false;
        }
        entries.SetInt(key, value.get<int>());
    }
    for (const auto& [key, value] : floats->items()) {
        const double number = value.is_number() ? value.get<double>() : std::nan("");
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
            why = "float key \"" + key + "\" does not hold a finite float";
            return false;
        }
        if (entries.HasKey(key)) {
            why = "key \"" + key + "\" is both int and float";
            return false;
        }
        entries.SetFloat(key, static_cast<float>(number));
    }
    return true;
}

// A temp file nobody holds locked is what a killed save left behind: its contents never became
// the store, so it goes. One being written by another game stays locked and is left alone.
void FileKeyValueStore::RemoveStaleTempFiles() const {
    const std::string prefix = std::string(FileName) + TempSuffix;
    std::vector<std::filesystem::path> temps;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dataDir.empty() ? "." : dataDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) temps.push_back(it->path());
    for (const auto& temp : temps) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened{}, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::lstat(temp.c_str(), &named) == 0 && SameFile(opened, named) && ::unlink(temp.c_str()) == 0)
            engine::Log::Info("Store: removed {}, left by a save that did not finish", temp.string());
        ::close(fd);
    }
}

void FileKeyValueStore::MoveAside(const std::string& why) {
    loadProblem = why;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::filesystem::path target = path;
    target += ".bad-" + std::to_string(now);
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) && n < 100; ++n) {
        target = path;
        target += ".bad-" + std::to_string(now) + "-" + std::to_string(n);
    }
    std::filesystem::rename(path, target, ec);
    if (ec) {
        engine::Log::Error("Store: {} is damaged ({}) and could not be moved aside ({}); starting from defaults",
                          path.string(), why, ec.message());
        return;
    }
    movedAside = target;
    loadResult = LoadResult::MovedAside;
    engine::Log::Warning("Store: {} is damaged ({}); moved it to {} and starting from defaults", path.string(), why,
                      target.string());
}

std::string FileKeyValueStore::Serialise() const {
    nlohmann::json root = {{"version", FormatVersion}, {"ints", nlohmann::json::object()},
                           {"floats", nlohmann::json::object()}};
    for (const auto& [key, value] : entries.All()) {
        if (const int* i = std::get_if<int>(&value))
            root["ints"][key] = *i;
        else
            root["floats"][key] = FloatAsJsonNumber(std::get<float>(value));
    }
    // Replacing invalid UTF-8 keeps dump() from throwing on a malformed key.
    return root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool FileKeyValueStore::CanSave() {
    lastSaveError = 0;
    if (loadResult == LoadResult::Unreadable) return true;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::path temp;
    const int fd = OpenOwnTempFile(path, temp);
    if (fd < 0) {
        lastSaveError = errno;
        engine::Log::Warning("Store: saves will fail, {}: {}", temp.string(), std::strerror(errno));
        return false;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    return true;
}

bool FileKeyValueStore::Save() {
    lastSaveError = 0;
    if (loadResult == LoadResult::Unreadable) return false;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::string text = Serialise();

    std::filesystem::path temp;
    const int fd = OpenOwnTempFile(path, temp);
    if (fd < 0) {
        lastSaveError = errno;
        engine::Log::Error("Store: cannot save, {}: {}", temp.string(), std::strerror(errno));
        return false;
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        lastSaveError = errno;
        engine::Log::Error("Store: cannot save, {}: {}", temp.string(), std::strerror(errno));
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    if (crashBeforeRename) {
        ::close(fd);
        return false;
    }
    // The file stays open, and so locked, through the rename: a loader sweeping stale temp
    // files must not take it away in between.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        lastSaveError = errno;
        engine::Log::Error("Store: cannot save, rename to {}: {}", path.string(), std::strerror(errno));
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    // The contents are on disk already (fsync), so closing cannot lose them.
    ::close(fd);
    // The rename itself reaches the disk only once the directory is synced.
    const int dirFd = ::open(dataDir.empty() ? "." : dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace platform

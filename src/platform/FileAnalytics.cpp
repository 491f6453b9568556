/*
 * Turns each event into a JSON line on the calling thread and passes it through a mutex-guarded
 * queue to one writer thread, which appends lines in batches. LogEvent raises queuedCount and the
 * writer raises writtenCount, so Flush only has to wait for the second to catch up. The destructor
 * lets the writer empty the queue before the file closes.
 */
#include "platform/FileAnalytics.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string NewSessionId() {
    std::random_device device;
    std::string id;
    // Four draws of eight zero-padded hex digits give 32 characters.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(device()));
    return id;
}

int64_t UnixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FileAnalytics::FileAnalytics(const std::filesystem::path& dataDir)
    : path(dataDir / FileName), sessionId(NewSessionId()) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::Log::Error("Analytics: cannot open {}: {}; events are kept in memory only", path.string(),
                          std::strerror(errno));
    } else {
        // A line cut by an earlier crash must not swallow the first line of this session.
        struct stat info {};
        // Starting as a newline means an empty file gets no extra line break.
        char last = '\n';
        if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 &&
            last != '\n')
            WriteBatch("\n");
    }
    // Started last, because the loop uses fd and the members set up before it.
    writer = std::thread([this] { WriterLoop(); });
}

FileAnalytics::~FileAnalytics() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    // The writer still uses fd until it returns, so the join comes before the close.
    writer.join();
    if (fd >= 0) ::close(fd);
}

void FileAnalytics::LogEvent(std::string name, std::vector<Param> params) {
    const nlohmann::json line = {{"name", name},
                                 {"params", ParamsToJson(params)},
                                 {"time", UnixMillis()},
                                 {"session", sessionId}};
    // Song names come from file names; invalid UTF-8 is replaced rather than thrown on.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // This moves the arguments away, so the line is built from them first.
    memory.LogEvent(std::move(name), std::move(params));
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(text));
        ++queuedCount;
    }
    wake.notify_one();
}

void FileAnalytics::Flush() {
    std::unique_lock lock(mutex);
    // Fixed on entry: with 5 queued and 3 written, the wait ends at 5 even if a sixth event
    // arrives.
    const uint64_t target = queuedCount;
    drained.wait(lock, [&] { return writtenCount >= target; });
}

void FileAnalytics::WriterLoop() {
    std::vector<std::string> batch;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // Stopping alone does not end the loop; events still queued are written first.
        if (queue.empty() && stopping) return;
        batch.swap(queue);
        // Unlocked during the write, so LogEvent can queue without waiting for the disk.
        lock.unlock();
        std::string joined;
        for (const std::string& line : batch) joined += line;
        WriteBatch(joined);
        lock.lock();
        // Counted even when the write failed, otherwise Flush would wait forever.
        writtenCount += batch.size();
        batch.clear();
        drained.notify_all();
    }
}

// One write() per batch: with O_APPEND a batch lands whole at the end of the file.
void FileAnalytics::WriteBatch(const std::string& batch) {
    if (fd < 0) return;
    size_t done = 0;
    while (done < batch.size()) {
        const ssize_t n = ::write(fd, batch.data() + done, batch.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Only the first failure is logged, but later batches are still tried.
            if (!writeFailed) engine::Log::Error("Analytics: cannot write {}: {}", path.string(), std::strerror(errno));
            writeFailed = true;
            return;
        }
        // A short write continues from the first unwritten byte.
        done += static_cast<size_t>(n);
    }
}

}  // namespace platform

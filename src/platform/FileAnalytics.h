// Analytics written to <dataDir>/analytics.jsonl, one JSON line per event, by a background
// writer so the frame never waits on the disk; also keeps a memory copy of what was sent.
#pragma once
#include "platform/MemoryAnalytics.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace platform {

class FileAnalytics : public Analytics {
public:
    static constexpr const char* FileName = "analytics.jsonl";

    explicit FileAnalytics(const std::filesystem::path& dataDir);
    // Writes every queued event before returning.
    ~FileAnalytics() override;
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    // Formats the line here (with the time of the call) and queues it for the writer.
    void LogEvent(std::string name, std::vector<Param> params) override;
    // Waits until every event logged so far is on disk (or failed with a log line).
    void Flush();

    // The events sent since launch, as MemoryAnalytics::Events() gives them.
    nlohmann::json Events() const { return memory.Events(); }
    const std::string& SessionId() const { return sessionId; }
    const std::filesystem::path& Path() const { return path; }

private:
    void WriterLoop();
    void WriteBatch(const std::string& batch);

    std::filesystem::path path;
    std::string sessionId;
    MemoryAnalytics memory;
    int fd = -1;
    bool writeFailed = false;  // writer thread only

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::vector<std::string> queue;
    uint64_t queuedCount = 0;
    uint64_t writtenCount = 0;
    bool stopping = false;
    std::thread writer;
};

}  // namespace platform

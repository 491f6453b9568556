// A fixed set of worker threads taking jobs first in, first out. A job may wait for the
// result of a job submitted before it: that one was taken earlier, so it is running or done.
// With no threads a job runs at once inside Submit.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Runs every queued job, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);
    // Blocks until every job submitted so far has finished.
    void WaitIdle();
    int threadCount() const { return static_cast<int>(threads.size()); }

    // Workers for background generation on this machine: one to three, leaving the main
    // thread a core of its own.
    static int DefaultThreads();

private:
    void Run();

    std::vector<std::thread> threads;
    std::deque<std::function<void()>> jobs;  // under lock
    std::mutex lock;
    std::condition_variable wake;  // a job queued, or stopping
    std::condition_variable idle;  // a job finished
    size_t unfinished = 0;         // queued or running, under lock
    bool stopping = false;
};

}  // namespace engine

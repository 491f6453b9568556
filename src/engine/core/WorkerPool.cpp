/*
 * Worker threads sleep on one condition variable and take jobs from a shared deque. A single mutex
 * guards the deque, the unfinished count and the stop flag, and is released while a job runs.
 */
#include "engine/core/WorkerPool.h"

#include <algorithm>

namespace engine {

WorkerPool::WorkerPool(int count) {
    for (int i = 0; i < count; ++i) threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so a worker that has just tested its wait condition can't miss the
        // wake-up and sleep on.
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
}

int WorkerPool::DefaultThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // Eight cores give 3 workers and two give 1; an unknown core count reads as 0 and also gives
    // 1.
    return std::clamp(cores - 1, 1, 3);
}

void WorkerPool::Submit(std::function<void()> job) {
    if (threads.empty()) {
        job();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        jobs.push_back(std::move(job));
        // Counted together with the push, so WaitIdle can't see zero while this job is queued.
        ++unfinished;
    }
    wake.notify_one();
}

void WorkerPool::WaitIdle() {
    std::unique_lock<std::mutex> guard(lock);
    idle.wait(guard, [this] { return unfinished == 0; });
}

void WorkerPool::Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;  // stopping with nothing left
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        guard.unlock();
        job();
        job = nullptr;  // its captures go before the job counts as finished
        guard.lock();
        if (--unfinished == 0) idle.notify_all();
    }
}

}  // namespace engine

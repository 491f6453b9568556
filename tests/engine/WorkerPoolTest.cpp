#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "engine/core/WorkerPool.h"

// Jobs that wait for the result of an earlier job finish with any number of workers (an earlier
// job was taken first), and WaitIdle returns only once every job has run. Without workers a job
// runs inside Submit.
TEST(WorkerPool, JobsWaitingForEarlierJobsFinish) {
    for (int threads : {0, 1, 2, 4}) {
        SCOPED_TRACE(threads);
        engine::WorkerPool pool(threads);
        EXPECT_EQ(pool.threadCount(), threads);
        constexpr int n = 64;
        std::vector<std::promise<int>> results(n);
        std::vector<std::shared_future<int>> values;
        for (auto& p : results) values.push_back(p.get_future().share());
        std::atomic<int> ran{0};
        for (int i = 0; i < n; ++i) {
            pool.Submit([i, &results, &values, &ran] {
                const int before = i == 0 ? 0 : values[static_cast<size_t>(i - 1)].get();
                results[static_cast<size_t>(i)].set_value(before + i);
                ran.fetch_add(1);
            });
            if (threads == 0) {
                EXPECT_EQ(ran.load(), i + 1);
            }
        }
        pool.WaitIdle();
        EXPECT_EQ(ran.load(), n);
        EXPECT_EQ(values.back().get(), n * (n - 1) / 2);
    }
}

// A pool going out of scope runs the jobs still queued before its threads stop.
TEST(WorkerPool, DestructionRunsQueuedJobs) {
    std::atomic<int> ran{0};
    {
        engine::WorkerPool pool(1);
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        pool.Submit([open] { open.wait(); });
        for (int i = 0; i < 10; ++i) pool.Submit([&ran] { ran.fetch_add(1); });
        gate.set_value();
    }
    EXPECT_EQ(ran.load(), 10);
}

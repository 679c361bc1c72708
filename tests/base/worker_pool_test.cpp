#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qelt {
namespace {

TEST(WorkerPool, RunsEveryTaskOnNoMoreThreadsThanItHas) {
    CWorkerPool pool(2);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done = 0;
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 100; ++i) {
        futures.push_back(pool.submit([&] {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++done;
        }));
    }
    for (auto& future : futures) future.get();
    EXPECT_EQ(done, 100);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, TasksMayStartTasksAndErrorsReachTheFuture) {
    CWorkerPool pool(1);
    std::future<void> inner;
    std::atomic<bool> inner_ran = false;
    pool.submit([&] { inner = pool.submit([&] { inner_ran = true; }); }).get();
    inner.get();
    EXPECT_TRUE(inner_ran);
    EXPECT_THROW(pool.submit([] { throw std::runtime_error("task"); }).get(), std::runtime_error);
}

TEST(WorkerPool, QueuedTasksRunBeforeThePoolEnds) {
    std::atomic<int> done = 0;
    {
        CWorkerPool pool(1);
        for (int i = 0; i < 20; ++i) pool.submit([&] { ++done; });
    }
    EXPECT_EQ(done, 20);
}

}  // namespace
}  // namespace qelt

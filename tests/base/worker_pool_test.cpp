/*
 * Checks CWorkerPool: submit queues a task and returns a future that carries its end or the error
 * it threw, and run_parallel shares an index range between the calling thread and helpers from the
 * pool. Small pools force the tight cases, such as a single worker that submits more work itself.
 * The last test checks the processor count against the thread's affinity mask.
 */
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <sched.h>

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
    // get waits for each task, so after this loop no worker changes the set and it can be read
    // without the lock.
    for (auto& future : futures) future.get();
    EXPECT_EQ(done, 100);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, TasksMayStartTasksAndErrorsReachTheFuture) {
    CWorkerPool pool(1);
    std::future<void> inner;
    std::atomic<bool> inner_ran = false;
    // With one worker the inner task can start only after the outer one has returned, so the outer
    // task must not wait for it. The get here also makes sure that inner is assigned before it is
    // used.
    pool.submit([&] { inner = pool.submit([&] { inner_ran = true; }); }).get();
    inner.get();
    EXPECT_TRUE(inner_ran);
    EXPECT_THROW(pool.submit([] { throw std::runtime_error("task"); }).get(), std::runtime_error);
}

TEST(WorkerPool, QueuedTasksRunBeforeThePoolEnds) {
    std::atomic<int> done = 0;
    {
        CWorkerPool pool(1);
        // The futures are dropped, so the pool's destructor alone has to see the queued tasks
        // through; done is declared outside to outlive it.
        for (int i = 0; i < 20; ++i) pool.submit([&] { ++done; });
    }
    EXPECT_EQ(done, 20);
}

TEST(WorkerPool, ParallelRunsCallEveryIndexOnce) {
    CWorkerPool pool(3);
    for (const std::size_t count : {0u, 1u, 7u, 1000u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> calls(count);
        pool.run_parallel(count, 3, [&](std::size_t index) { ++calls[index]; });
        for (const auto& call : calls) EXPECT_EQ(call, 1);
    }
}

// The only worker runs the caller, so its helper can start only after the run: the caller does
// all the work and the late helper finds nothing to do.
TEST(WorkerPool, AParallelRunInsideATaskDoesNotWaitForTheBusyPool) {
    CWorkerPool pool(1);
    std::atomic<int> calls = 0;
    pool.submit([&] { pool.run_parallel(50, 1, [&](std::size_t) { ++calls; }); }).get();
    EXPECT_EQ(calls, 50);
}

TEST(WorkerPool, CountsTheProcessorsTheThreadMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(usable_processor_count(), static_cast<std::size_t>(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_processor_count(), 1u);
    // Puts the old mask back, so that later tests are not held to one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace qelt

/*
 * Workers share one queue: submit wraps a task so that its end or exception reaches a future, and
 * workers take tasks from the front, running them outside the mutex. run_parallel builds on
 * submit: the caller and its helpers draw indices from one atomic counter, so the caller can
 * finish the loop alone when no worker is free.
 */
#include "base/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace qelt {

CWorkerPool::CWorkerPool(std::size_t threads) {
    if (threads == 0) threads = usable_processor_count();
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { run_worker(); });
}

CWorkerPool::~CWorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so a worker between its test and its sleep cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

CWorkerPool& CWorkerPool::shared() {
    static CWorkerPool pool;
    return pool;
}

std::future<void> CWorkerPool::submit(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> result = packaged.get_future();
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(packaged));
    }
    wake_.notify_one();
    return result;
}

void CWorkerPool::run_worker() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue here means stopping; testing the queue and not the flag lets tasks
            // still queued run first.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

namespace {

// What the caller of run_parallel and its helpers share; helpers that start after the run ended
// hold it alive and find it closed.
struct PARALLEL_RUN {
    const std::function<void(std::size_t)>* body = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;  // helpers inside the loop
    bool closed = false;      // no helper may enter any more

    void take_indices() {
        // Each increment hands an index to one thread. The counter passes `count`: with 3 indices
        // and 2 threads it ends at 5.
        for (std::size_t index = next++; index < count; index = next++) (*body)(index);
    }
};

}  // namespace

void CWorkerPool::run_parallel(std::size_t count, std::size_t helpers,
                               const std::function<void(std::size_t)>& body) {
    const auto run = std::make_shared<PARALLEL_RUN>();
    // Points at the caller's object, valid only until run_parallel returns; a helper that finds
    // the run closed never touches it.
    run->body = &body;
    run->count = count;
    // The caller takes a share, so 1 index needs no helper; the test for zero keeps the unsigned
    // subtraction from wrapping.
    helpers = std::min({helpers, workers_.size(), count > 0 ? count - 1 : 0});
    for (std::size_t i = 0; i < helpers; ++i) {
        submit([run] {
            {
                const std::lock_guard lock(run->mutex);
                if (run->closed) return;
                ++run->running;
            }
            run->take_indices();
            const std::lock_guard lock(run->mutex);
            if (--run->running == 0) run->idle.notify_all();
        });
    }
    run->take_indices();
    std::unique_lock lock(run->mutex);
    // All indices are handed out by now, but helpers may still be inside their last call; only
    // those already counted are waited for.
    run->closed = true;
    run->idle.wait(lock, [&run] { return run->running == 0; });
}

std::size_t usable_processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace qelt

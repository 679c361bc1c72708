#pragma once
// A bounded set of worker threads for short background tasks, so that work split into many tasks
// does not start a thread per task. One pool sized to the machine serves the whole process.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt {

class CWorkerPool {
public:
    // Zero threads means one per processor the process may run on.
    explicit CWorkerPool(std::size_t threads = 0);
    // Runs the tasks still queued, then joins the workers.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // The process-wide pool, made on first use.
    static CWorkerPool& shared();

    // Queues a task; the future becomes ready when it has run and holds what it threw. Tasks may
    // submit further tasks, but must not wait for them.
    std::future<void> submit(std::function<void()> task);

    std::size_t thread_count() const { return workers_.size(); }

    // Runs body(0) .. body(count - 1) on the calling thread and on up to `helpers` workers, and
    // returns when every call has returned. The caller never waits for a helper that has not
    // started, so a task may call it without tying up the pool. The body must not throw.
    void run_parallel(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& body);

private:
    void run_worker();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Lets go of the caller's hold on an object on a worker: when it was the last, freeing a large
// object (a memory, its index) does not hold up the caller, often the window thread.
template <typename T>
void release_on_worker(std::shared_ptr<T> object) {
    if (object) CWorkerPool::shared().submit([object = std::move(object)]() mutable { object.reset(); });
}

// The processors this process may run on (its affinity mask, which taskset and container limits
// narrow), at least 1.
std::size_t usable_processor_count();

}  // namespace qelt

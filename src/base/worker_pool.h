#pragma once
// A bounded set of worker threads for short background tasks, so that work split into many tasks
// does not start a thread per task. One pool sized to the machine serves the whole process.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt {

class CWorkerPool {
public:
    // Zero threads means one per hardware thread.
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

private:
    void run_worker();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qelt

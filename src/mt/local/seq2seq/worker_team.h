#pragma once
// The translator's own threads. A loop's range is cut into a few chunks per thread; the calling
// thread and the workers take chunks until none is left, and the call returns when every chunk is
// done. A worker that the system has not run yet leaves its chunks to the others, so a busy
// machine slows a loop down instead of stalling it on the slowest thread.
//
// Decoding one token runs a few dozen such loops of some ten to a hundred microseconds each, about
// as long as waking a sleeping thread takes, so waiting threads spin and yield for a short while
// before they sleep, and only sleeping threads are woken through the condition variables.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt::seq2seq {

class CWorkerTeam {
public:
    // `size` threads in all, the caller included; 0 means one per processor core.
    explicit CWorkerTeam(std::size_t size);
    ~CWorkerTeam();
    CWorkerTeam(const CWorkerTeam&) = delete;
    CWorkerTeam& operator=(const CWorkerTeam&) = delete;

    std::size_t size() const { return workers.size() + 1; }

    // Calls body(begin, end) over [0, count) in consecutive chunks of at least `grain` items.
    void parallel_for(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

private:
    void work();
    // Takes and runs chunks of job `job` until it has none left.
    void run_chunks(std::uint64_t job);
    // Until `ready` holds: spins a while, then sleeps on `signal` (counted in `sleepers`).
    template <typename Ready>
    void wait_until(std::condition_variable& signal, std::atomic<std::size_t>& sleepers, Ready ready);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<std::size_t> workers_asleep{0};
    std::atomic<std::size_t> caller_asleep{0};
    // Job number (high 32 bits), chunk count (16 bits) and next chunk (low 16 bits). A thread runs a
    // chunk only after taking it here, so it reads the job's fields only while the job is running.
    std::atomic<std::uint64_t> ticket{0};
    std::atomic<std::size_t> chunks_done{0};
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::size_t count = 0;
    std::uint64_t jobs = 0;
    std::atomic<bool> stopping{false};
};

}  // namespace qelt::seq2seq

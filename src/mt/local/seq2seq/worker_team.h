#pragma once
// The translator's own threads: a loop's range is cut into one share per thread, the calling
// thread takes the first share, and the call returns when every share is done.
//
// Decoding one token runs a few dozen such loops of some ten to a hundred microseconds each, about
// as long as waking a sleeping thread takes, so the threads spin for a short while before they
// sleep, and only sleeping threads are woken through the condition variable.

#include <atomic>
#include <condition_variable>
#include <cstddef>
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

    // Calls body(begin, end) over [0, count) in consecutive shares of at least `grain` items.
    void parallel_for(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

private:
    void work(std::size_t index);
    // Until `ready` holds: spins a while, then sleeps on `signal` (counted in `sleepers`).
    template <typename Ready>
    void wait_until(std::condition_variable& signal, std::atomic<std::size_t>& sleepers, Ready ready);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<std::size_t> workers_asleep{0};
    std::atomic<std::size_t> caller_asleep{0};
    // The job is written before `generation` is raised and read after it is seen raised; every
    // worker, with a share or not, answers through `pending` before the next job is written.
    const std::function<void(std::size_t, std::size_t)>* job = nullptr;
    std::size_t job_count = 0;
    std::size_t job_shares = 0;
    std::atomic<std::size_t> generation{0};
    std::atomic<std::size_t> pending{0};
    std::atomic<bool> stopping{false};
};

}  // namespace qelt::seq2seq

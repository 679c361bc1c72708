#pragma once
// The translator's own threads. A loop's range is cut into one contiguous share per thread, and
// each share into pieces that halve in size towards its end. A thread runs its own share front to
// back, so that its reads stream through neighbouring rows, and then takes the pieces left in the
// others' shares from their back ends, smallest first. Threads that run at different speeds thus
// finish within a small piece of each other, and a worker that the system has not run yet leaves
// its share to the others: a busy machine slows a loop down instead of stalling it.
//
// Decoding one token runs a few dozen such loops of some ten to a hundred microseconds each, less
// than waking a sleeping thread takes. A loop is handed out with one store per thread, and waiting
// threads spin on that store (pausing, later yielding) for about as long as a decoding step before
// they sleep; only sleeping threads are woken through the condition variables.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

    // Calls body(begin, end) over [0, count) in consecutive pieces of at least `grain` items.
    void parallel_for(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

private:
    // One thread's share of the current job: job number (high 32 bits), the end of its pieces not
    // yet taken (16 bits) and the next one (low 16 bits). A thread runs a piece only after taking it
    // here, so it reads the job's fields only while the job is running. Each share has a cache line
    // of its own: its owner spins on it while waiting for the next job.
    struct alignas(64) SHARE {
        std::atomic<std::uint64_t> ticket{0};
    };

    void work(std::size_t index);
    // Runs pieces of job `job`, those of share `own` first, until no share has any left.
    void run_job(std::uint32_t job, std::size_t own);
    // Takes a piece of job `job` from the front or the back of `share`; false when none is left.
    static bool take_piece(std::uint32_t job, SHARE& share, bool front, std::size_t& piece);
    // Runs piece `piece` of share `share` of the current job.
    void run_piece(std::size_t share, std::size_t piece);
    // Until `ready` holds: spins a while, then sleeps on `signal` (counted in `sleepers`).
    template <typename Ready>
    void wait_until(std::condition_variable& signal, std::atomic<std::size_t>& sleepers, Ready ready);

    std::vector<std::thread> workers;
    std::unique_ptr<SHARE[]> shares;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<std::size_t> workers_asleep{0};
    std::atomic<std::size_t> caller_asleep{0};
    alignas(64) std::atomic<std::size_t> pieces_done{0};
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::size_t count = 0;
    std::size_t shares_used = 0;
    std::size_t pieces_per_share = 0;
    std::uint32_t jobs = 0;
    std::atomic<bool> stopping{false};
};

}  // namespace qelt::seq2seq

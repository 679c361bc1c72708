#include "mt/local/seq2seq/worker_team.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qelt::seq2seq {

namespace {

// About a hundred microseconds of spinning: longer than the gaps between the loops of one decoding
// step, short enough not to hold a core while the translator is idle.
constexpr int spins_before_sleep = 2000;

std::size_t share_begin(std::size_t count, std::size_t shares, std::size_t index) { return count * index / shares; }

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

CWorkerTeam::CWorkerTeam(std::size_t size) {
    if (size == 0)
        size = std::max(1u, std::thread::hardware_concurrency());
    workers.reserve(size - 1);
    for (std::size_t i = 1; i < size; ++i)
        workers.emplace_back([this, i] { work(i); });
}

CWorkerTeam::~CWorkerTeam() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

template <typename Ready>
void CWorkerTeam::wait_until(std::condition_variable& signal, std::atomic<std::size_t>& sleepers, Ready ready) {
    for (int i = 0; i < spins_before_sleep; ++i) {
        if (ready())
            return;
        spin_pause();
    }
    std::unique_lock lock(mutex);
    // Counted before the last look, so whoever makes `ready` true after it sees a sleeper to wake.
    ++sleepers;
    signal.wait(lock, ready);
    --sleepers;
}

void CWorkerTeam::parallel_for(std::size_t count, std::size_t grain,
                               const std::function<void(std::size_t, std::size_t)>& body) {
    const std::size_t shares = std::min(size(), std::max<std::size_t>(1, count / std::max<std::size_t>(1, grain)));
    if (shares <= 1) {
        if (count > 0)
            body(0, count);
        return;
    }
    job = &body;
    job_count = count;
    job_shares = shares;
    pending = workers.size();
    ++generation;
    if (workers_asleep > 0) {
        std::lock_guard lock(mutex);
        wake.notify_all();
    }
    body(0, share_begin(count, shares, 1));
    wait_until(done, caller_asleep, [this] { return pending == 0; });
}

void CWorkerTeam::work(std::size_t index) {
    std::size_t seen = 0;
    for (;;) {
        wait_until(wake, workers_asleep, [&] { return stopping || generation != seen; });
        if (stopping)
            return;
        seen = generation;
        if (index < job_shares)
            (*job)(share_begin(job_count, job_shares, index), share_begin(job_count, job_shares, index + 1));
        if (--pending == 0 && caller_asleep > 0) {
            std::lock_guard lock(mutex);
            done.notify_one();
        }
    }
}

}  // namespace qelt::seq2seq

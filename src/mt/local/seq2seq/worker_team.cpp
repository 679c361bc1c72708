#include "mt/local/seq2seq/worker_team.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qelt::seq2seq {

namespace {

// A waiting thread first spins for a few microseconds, then yields its core for a while, and only
// then sleeps: loops follow each other closely within a decoding step, and on a busy machine a
// yielding thread lets the thread it waits for run.
constexpr int spins_before_yielding = 200;
constexpr int yields_before_sleep = 200;
// Chunks per thread: enough for the others to cover a thread that is late.
constexpr std::size_t chunks_per_thread = 4;
constexpr std::uint64_t field_mask = 0xffff;

std::uint64_t job_of(std::uint64_t ticket) { return ticket >> 32; }
std::uint64_t chunks_of(std::uint64_t ticket) { return (ticket >> 16) & field_mask; }
std::uint64_t next_of(std::uint64_t ticket) { return ticket & field_mask; }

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
        workers.emplace_back([this] { work(); });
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
    for (int i = 0; i < spins_before_yielding; ++i) {
        if (ready())
            return;
        spin_pause();
    }
    for (int i = 0; i < yields_before_sleep; ++i) {
        if (ready())
            return;
        std::this_thread::yield();
    }
    std::unique_lock lock(mutex);
    // Counted before the last look, so whoever makes `ready` true after it sees a sleeper to wake.
    ++sleepers;
    signal.wait(lock, ready);
    --sleepers;
}

void CWorkerTeam::parallel_for(std::size_t items, std::size_t grain,
                               const std::function<void(std::size_t, std::size_t)>& loop) {
    const std::size_t chunks = std::min({size() * chunks_per_thread, items / std::max<std::size_t>(1, grain),
                                         std::size_t(field_mask)});
    if (workers.empty() || chunks <= 1) {
        if (items > 0)
            loop(0, items);
        return;
    }
    body = &loop;
    count = items;
    chunks_done = 0;
    const std::uint64_t job = ++jobs;
    ticket = job << 32 | std::uint64_t(chunks) << 16;
    if (workers_asleep > 0) {
        std::lock_guard lock(mutex);
        wake.notify_all();
    }
    run_chunks(job);
    wait_until(done, caller_asleep, [&] { return chunks_done == chunks; });
}

void CWorkerTeam::run_chunks(std::uint64_t job) {
    std::uint64_t current = ticket;
    while (job_of(current) == job && next_of(current) < chunks_of(current)) {
        if (!ticket.compare_exchange_weak(current, current + 1))
            continue;
        const std::size_t chunks = chunks_of(current);
        const std::size_t chunk = next_of(current);
        (*body)(count * chunk / chunks, count * (chunk + 1) / chunks);
        if (++chunks_done == chunks && caller_asleep > 0) {
            std::lock_guard lock(mutex);
            done.notify_one();
        }
        current = ticket;
    }
}

void CWorkerTeam::work() {
    std::uint64_t seen = 0;
    for (;;) {
        wait_until(wake, workers_asleep, [&] { return stopping || job_of(ticket) != seen; });
        if (stopping)
            return;
        seen = job_of(ticket);
        run_chunks(seen);
    }
}

}  // namespace qelt::seq2seq

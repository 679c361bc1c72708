#include "mt/local/seq2seq/worker_team.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qelt::seq2seq {

namespace {

// A waiting thread spins about as long as a decoding step takes before it sleeps: the loops of one
// step and of the next follow each other closely. It looks at the clock only every so many pauses.
constexpr auto spin_time = std::chrono::microseconds(200);
constexpr unsigned pauses_per_clock_read = 64;
// Chunks per thread: enough for the others to cover a thread that is late.
constexpr std::size_t chunks_per_thread = 4;
constexpr std::uint64_t field_mask = 0xffff;

std::uint32_t job_of(std::uint64_t ticket) { return std::uint32_t(ticket >> 32); }
std::size_t end_of(std::uint64_t ticket) { return (ticket >> 16) & field_mask; }
std::size_t next_of(std::uint64_t ticket) { return ticket & field_mask; }

std::uint64_t make_ticket(std::uint32_t job, std::size_t next, std::size_t end) {
    return std::uint64_t(job) << 32 | std::uint64_t(end) << 16 | next;
}

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

CWorkerTeam::CWorkerTeam(std::size_t size) {
    if (size == 0)
        size = std::max(1u, std::thread::hardware_concurrency());
    shares = std::make_unique<SHARE[]>(size);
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
    const auto give_up = std::chrono::steady_clock::now() + spin_time;
    for (unsigned spins = 1;; ++spins) {
        if (ready())
            return;
        spin_pause();
        if (spins % pauses_per_clock_read == 0 && std::chrono::steady_clock::now() >= give_up)
            break;
    }
    std::unique_lock lock(mutex);
    // Counted before the last look, so whoever makes `ready` true after it sees a sleeper to wake.
    ++sleepers;
    signal.wait(lock, ready);
    --sleepers;
}

void CWorkerTeam::parallel_for(std::size_t items, std::size_t grain,
                               const std::function<void(std::size_t, std::size_t)>& loop) {
    const std::size_t total = std::min({size() * chunks_per_thread, items / std::max<std::size_t>(1, grain),
                                        std::size_t(field_mask)});
    if (workers.empty() || total <= 1) {
        if (items > 0)
            loop(0, items);
        return;
    }
    body = &loop;
    count = items;
    chunks = total;
    chunks_done = 0;
    const std::uint32_t job = ++jobs;
    for (std::size_t i = 0; i < size(); ++i)
        shares[i].ticket = make_ticket(job, total * i / size(), total * (i + 1) / size());
    if (workers_asleep > 0) {
        std::lock_guard lock(mutex);
        wake.notify_all();
    }
    run_job(job, 0);
    wait_until(done, caller_asleep, [&] { return chunks_done == total; });
}

bool CWorkerTeam::take_chunk(std::uint32_t job, SHARE& share, bool front, std::size_t& chunk) {
    std::uint64_t current = share.ticket;
    for (;;) {
        if (job_of(current) != job || next_of(current) >= end_of(current))
            return false;
        const std::uint64_t taken = front ? current + 1 : current - (std::uint64_t(1) << 16);
        if (share.ticket.compare_exchange_weak(current, taken)) {
            chunk = front ? next_of(current) : end_of(current) - 1;
            return true;
        }
    }
}

void CWorkerTeam::run_job(std::uint32_t job, std::size_t own) {
    std::size_t ran = 0;
    // Read once a chunk is taken: after this thread's count is added, the caller may start the next job.
    std::size_t total = 0;
    const auto run = [&](std::size_t chunk) {
        total = chunks;
        (*body)(count * chunk / total, count * (chunk + 1) / total);
        ++ran;
    };
    std::size_t chunk = 0;
    while (take_chunk(job, shares[own], true, chunk))
        run(chunk);
    for (std::size_t i = 1; i < size(); ++i)
        while (take_chunk(job, shares[(own + i) % size()], false, chunk))
            run(chunk);
    if (ran > 0 && (chunks_done += ran) == total && caller_asleep > 0) {
        std::lock_guard lock(mutex);
        done.notify_one();
    }
}

void CWorkerTeam::work(std::size_t index) {
    std::uint32_t seen = 0;
    std::atomic<std::uint64_t>& ticket = shares[index].ticket;
    for (;;) {
        wait_until(wake, workers_asleep, [&] { return stopping || job_of(ticket) != seen; });
        if (stopping)
            return;
        seen = job_of(ticket);
        run_job(seen, index);
    }
}

}  // namespace qelt::seq2seq

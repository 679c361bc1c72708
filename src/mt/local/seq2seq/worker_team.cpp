#include "mt/local/seq2seq/worker_team.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qelt::seq2seq {

namespace {

// A waiting thread spins about as long as a decoding step takes before it sleeps: the loops of one
// step and of the next follow each other closely. After the longest gap between two loops of a step
// it yields while it spins: on a machine with more running threads than cores, the thread it waits
// for may need its core. It looks at the clock only every so many turns.
constexpr auto pause_time = std::chrono::microseconds(20);
constexpr auto spin_time = std::chrono::microseconds(200);
constexpr unsigned turns_per_clock_read = 64;
// Pieces per share, at most: the last two are a 32nd of the share each.
constexpr std::size_t most_pieces = 6;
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
    const auto start = std::chrono::steady_clock::now();
    bool yielding = false;
    for (unsigned turns = 1;; ++turns) {
        if (ready())
            return;
        if (yielding)
            std::this_thread::yield();
        else
            spin_pause();
        if (turns % turns_per_clock_read != 0)
            continue;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= spin_time)
            break;
        yielding = waited >= pause_time;
    }
    std::unique_lock lock(mutex);
    // Counted before the last look, so whoever makes `ready` true after it sees a sleeper to wake.
    ++sleepers;
    signal.wait(lock, ready);
    --sleepers;
}

void CWorkerTeam::parallel_for(std::size_t items, std::size_t grain,
                               const std::function<void(std::size_t, std::size_t)>& loop) {
    grain = std::max<std::size_t>(1, grain);
    const std::size_t used = std::min(size(), items / grain);
    if (workers.empty() || used <= 1) {
        if (items > 0)
            loop(0, items);
        return;
    }
    // The smallest piece of the shortest share still holds `grain` items.
    const std::size_t shortest = items / used;
    std::size_t pieces = 1;
    while (pieces < most_pieces && shortest >> pieces >= grain)
        ++pieces;
    body = &loop;
    count = items;
    shares_used = used;
    pieces_per_share = pieces;
    pieces_done = 0;
    const std::uint32_t job = ++jobs;
    for (std::size_t i = 0; i < size(); ++i)
        shares[i].ticket = make_ticket(job, 0, i < used ? pieces : 0);
    if (workers_asleep > 0) {
        std::lock_guard lock(mutex);
        wake.notify_all();
    }
    run_job(job, 0);
    const std::size_t total = used * pieces;
    wait_until(done, caller_asleep, [&] { return pieces_done == total; });
}

bool CWorkerTeam::take_piece(std::uint32_t job, SHARE& share, bool front, std::size_t& piece) {
    std::uint64_t current = share.ticket;
    for (;;) {
        if (job_of(current) != job || next_of(current) >= end_of(current))
            return false;
        const std::uint64_t taken = front ? current + 1 : current - (std::uint64_t(1) << 16);
        if (share.ticket.compare_exchange_weak(current, taken)) {
            piece = front ? next_of(current) : end_of(current) - 1;
            return true;
        }
    }
}

void CWorkerTeam::run_piece(std::size_t share, std::size_t piece) {
    const std::size_t first = count * share / shares_used;
    const std::size_t last = count * (share + 1) / shares_used;
    // Piece i starts where what is left of the share is (last - first) >> i long.
    const auto start = [&](std::size_t i) { return i >= pieces_per_share ? last : last - ((last - first) >> i); };
    (*body)(start(piece), start(piece + 1));
}

void CWorkerTeam::run_job(std::uint32_t job, std::size_t own) {
    std::size_t ran = 0;
    // Read once a piece is taken: after this thread's count is added, the caller may start the next job.
    std::size_t total = 0;
    const auto run = [&](std::size_t share, std::size_t piece) {
        total = shares_used * pieces_per_share;
        run_piece(share, piece);
        ++ran;
    };
    std::size_t piece = 0;
    while (take_piece(job, shares[own], true, piece))
        run(own, piece);
    for (std::size_t i = 1; i < size(); ++i) {
        const std::size_t other = (own + i) % size();
        while (take_piece(job, shares[other], false, piece))
            run(other, piece);
    }
    if (ran > 0 && (pieces_done += ran) == total && caller_asleep > 0) {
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

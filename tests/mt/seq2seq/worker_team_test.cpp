#include "mt/local/seq2seq/worker_team.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt::seq2seq {
namespace {

// Runs one loop and checks that the chunks cover [0, items) exactly once, each of at least `grain`
// items unless the whole range is smaller.
void expect_covered_once(CWorkerTeam& team, std::size_t items, std::size_t grain) {
    std::vector<std::atomic<int>> visits(items);
    std::atomic<bool> short_chunk{false};
    team.parallel_for(items, grain, [&](std::size_t begin, std::size_t end) {
        if (end - begin < std::min(grain, items))
            short_chunk = true;
        for (std::size_t i = begin; i < end; ++i)
            ++visits[i];
    });
    EXPECT_FALSE(short_chunk);
    for (std::size_t i = 0; i < items; ++i)
        ASSERT_EQ(visits[i], 1) << "item " << i;
}

TEST(Seq2SeqWorkerTeam, EveryItemRunsOnceInChunksOfAtLeastTheGrain) {
    struct Case {
        std::size_t threads;
        std::size_t items;
        std::size_t grain;
    };
    const Case cases[] = {{1, 0, 1},    {1, 10, 1},   {2, 1, 1},     {2, 3, 1},    {4, 0, 1},
                          {4, 1, 1},    {4, 5, 1},    {4, 16, 1},    {4, 17, 1},   {4, 17, 5},
                          {4, 1000, 3}, {4, 100, 1000}, {7, 70000, 1}, {3, 31, 2}, {8, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.items << " items, grain " << c.grain);
        CWorkerTeam team(c.threads);
        EXPECT_EQ(team.size(), c.threads);
        expect_covered_once(team, c.items, c.grain);
    }
}

// Loops follow each other without a pause, as in a decoding step: a thread still looking for work
// in one loop must never run a chunk of the next with the first one's body or range.
TEST(Seq2SeqWorkerTeam, LoopsInQuickSuccessionStayApart) {
    CWorkerTeam team(4);
    std::vector<std::size_t> sums(64);
    for (std::size_t loop = 0; loop < 3000; ++loop) {
        const std::size_t items = 1 + loop % sums.size();
        std::vector<std::atomic<std::size_t>> cells(items);
        team.parallel_for(items, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                cells[i] += loop + i;
        });
        for (std::size_t i = 0; i < items; ++i)
            ASSERT_EQ(cells[i], loop + i) << "loop " << loop << ", item " << i;
    }
}

// A worker that holds one chunk and does not go on (here: blocked until everything else is done)
// must not keep the rest of its share from running.
TEST(Seq2SeqWorkerTeam, LoopFinishesWhileAWorkerIsHeldUp) {
    CWorkerTeam team(4);
    const std::thread::id caller = std::this_thread::get_id();
    constexpr std::size_t items = 64;
    std::mutex mutex;
    std::condition_variable progress;
    std::size_t done = 0;
    bool holding = false;
    bool gave_up = false;
    // Generous: only a team that never runs the rest reaches it.
    constexpr auto patience = std::chrono::seconds(60);
    team.parallel_for(items, 1, [&](std::size_t begin, std::size_t end) {
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() == caller) {
            // The caller's first piece is a gate: left alone, it could run all the items before
            // any worker wakes, and the loop would never meet a worker that is held up.
            gave_up |= !progress.wait_for(lock, patience, [&] { return holding; });
        } else if (!holding) {
            holding = true;
            progress.notify_all();
            gave_up |= !progress.wait_for(lock, patience, [&] { return done == items - (end - begin); });
        }
        done += end - begin;
        progress.notify_all();
    });
    EXPECT_FALSE(gave_up);
    EXPECT_TRUE(holding);
    EXPECT_EQ(done, items);
}

// With every thread on one processor, a waiting thread spins on a core the others need: loops
// still finish, each thread in turn.
TEST(Seq2SeqWorkerTeam, LoopsFinishWithAllThreadsOnOneProcessor) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    {
        // Created after the pinning, so the workers inherit it.
        CWorkerTeam team(4);
        for (std::size_t loop = 0; loop < 200; ++loop)
            expect_covered_once(team, 100 + loop, 1);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
}  // namespace qelt::seq2seq

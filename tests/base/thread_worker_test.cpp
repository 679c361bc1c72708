#include "base/thread_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/tick_source.h"
#include "testing/gate.h"

namespace qelt {
namespace {

// Requests that come faster than the delay, on the test's clock, cost one cycle, which begins
// only once the delay has passed after the last of them.
TEST(ThreadWorker, QuickRequestsCostOneCycleOnceTheDelayPassedAfterTheLast) {
    CManualTickSource clock{1000};
    testing::CGate ran;
    std::atomic<int> cycles = 0;
    std::atomic<TICK> began = 0;
    CThreadWorker worker(
        100,
        [&] {
            ++cycles;
            began = clock.now();
            ran.open();
        },
        {}, clock);
    worker.request();
    clock.advance(60);
    worker.request();
    clock.advance(60);
    worker.request();
    clock.advance(99);
    EXPECT_EQ(cycles.load(), 0);
    clock.advance(1);
    ran.wait();
    EXPECT_GE(ticks_between(1000, began.load()), 220u);
    worker.stop();
    EXPECT_EQ(cycles.load(), 1);
    EXPECT_EQ(worker.work_cycles(), 1u);
}

// An owner about to change what the work reads: the call abandons the cycle held at a gate and
// returns only once that cycle has ended.
TEST(ThreadWorker, CancelAndWaitIdleReturnsOnlyOnceTheHeldCycleEnded) {
    testing::CGate reached;
    testing::CGate abandoned;
    testing::CGate gate;
    std::atomic<bool> returned = false;
    CThreadWorker worker(0, [&] {
        reached.open();
        while (!worker.abandoned()) std::this_thread::yield();
        abandoned.open();
        gate.wait();
    });
    worker.request();
    reached.wait();
    std::thread owner([&] {
        worker.cancel_and_wait_idle();
        returned = true;
    });
    abandoned.wait();
    EXPECT_FALSE(returned.load());
    gate.open();
    owner.join();
    EXPECT_TRUE(worker.is_idle());
    EXPECT_EQ(worker.work_cycles(), 1u);
}

// A request placed just before the call may still wait to be picked up; it must not start its
// cycle while the owner changes what the work reads.
TEST(ThreadWorker, NoCycleStartsAfterCancelAndWaitIdleReturned) {
    std::atomic<bool> changing = false;
    std::atomic<int> cycles_during_changes = 0;
    {
        CThreadWorker worker(0, [&] {
            if (changing) ++cycles_during_changes;
        });
        for (int change = 0; change < 300; ++change) {
            changing = false;
            worker.request();
            worker.cancel_and_wait_idle();
            changing = true;
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(cycles_during_changes.load(), 0);
}

}  // namespace
}  // namespace qelt

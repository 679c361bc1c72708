/*
 * Runs tasks on a CTaskRunner and checks what its owner can see from outside: progress, the
 * finished flag, the error text and the done message placed in a queue. Promises and futures hold
 * task and test at known points, so the checks do not rest on timing. The usual order is start,
 * take the done message, join, and then read what the task wrote to plain variables.
 */
#include "base/task_runner.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace qelt {
namespace {

using namespace std::chrono_literals;

// The done message a task's window gets, waited for as long as a slow machine may need.
const CTaskRunner* take_done(platform::CMessageQueue& queue) {
    // A queue that stays empty for a minute gives null, so the caller's comparison with &runner
    // fails instead of the test hanging.
    auto message = queue.take(60s);
    if (!message) return nullptr;
    EXPECT_EQ(message->message, WM_PROGRESS_DONE);
    // The cast names the exact stored type: any_cast throws for a payload held as a plain
    // CTaskRunner*.
    return std::any_cast<const CTaskRunner*>(message->payload);
}

TEST(TaskRunner, WindowSeesProgressWhileTheTaskRunsAndIsToldWhenItReturns) {
    auto queue = std::make_shared<platform::CMessageQueue>();
    std::promise<void> reported;
    std::promise<void> release;
    CTaskRunner runner;
    ASSERT_TRUE(runner.start(
        [&, go_on = release.get_future().share()](CTaskProgress& progress) {
            progress.set_total(10);
            progress.set_position(4);
            reported.set_value();
            go_on.wait();
            progress.set_position(10);
        },
        queue));

    // From here until release is set the task stands still at go_on.wait(), so total 10 and
    // position 4 cannot change under the checks.
    reported.get_future().wait();
    EXPECT_EQ(runner.progress().total(), 10u);
    EXPECT_EQ(runner.progress().position(), 4u);
    EXPECT_FALSE(runner.finished());
    EXPECT_EQ(queue->size(), 0u);

    release.set_value();
    EXPECT_EQ(take_done(*queue), &runner);
    EXPECT_TRUE(runner.finished());
    runner.join();
    EXPECT_EQ(runner.progress().position(), 10u);
    EXPECT_EQ(runner.error(), "");
}

TEST(TaskRunner, StopRequestEndsATaskThatPollsIt) {
    auto queue = std::make_shared<platform::CMessageQueue>();
    std::promise<void> started;
    // Plain, not atomic: the task thread alone writes it, and the test reads it after join.
    std::uint64_t steps = 0;
    CTaskRunner runner;
    ASSERT_TRUE(runner.start(
        [&](CTaskProgress& progress) {
            started.set_value();
            while (!progress.stop_requested()) {
                progress.set_position(++steps);
                std::this_thread::yield();
            }
        },
        queue));
    started.get_future().wait();
    runner.request_stop();
    EXPECT_TRUE(runner.progress().stop_requested());
    EXPECT_EQ(take_done(*queue), &runner);
    runner.join();
    // What the task did before it stopped stays readable after the join.
    EXPECT_EQ(runner.progress().position(), steps);
}

TEST(TaskRunner, DestroyingTheRunnerStopsTheTaskAndWaitsForIt) {
    std::promise<void> started;
    std::atomic<bool> returned = false;
    {
        CTaskRunner runner;
        ASSERT_TRUE(runner.start(
            [&](CTaskProgress& progress) {
                started.set_value();
                while (!progress.stop_requested()) std::this_thread::yield();
                returned = true;
            },
            nullptr));
        // Without this wait the destructor could meet a task that has not begun, and the test
        // would not show a running one being stopped.
        started.get_future().wait();
    }
    // The flag is set after the task saw the stop request, so true proves that the destructor both
    // asked for the stop and waited for the thread.
    EXPECT_TRUE(returned);
}

TEST(TaskRunner, RunsOneTaskOnlyAndNotOnTheCallersThread) {
    auto queue = std::make_shared<platform::CMessageQueue>();
    std::thread::id task_thread;
    CTaskRunner runner;
    ASSERT_TRUE(runner.start([&](CTaskProgress&) { task_thread = std::this_thread::get_id(); }, queue));
    // Refused whether the first task still runs or has already returned, since nothing here holds
    // it back.
    EXPECT_FALSE(runner.start([](CTaskProgress&) { FAIL() << "a second task ran"; }, queue));
    EXPECT_EQ(take_done(*queue), &runner);
    runner.join();
    runner.join();
    EXPECT_NE(task_thread, std::this_thread::get_id());
    EXPECT_FALSE(runner.start([](CTaskProgress&) { FAIL() << "a task ran after the join"; }, queue));
    EXPECT_EQ(queue->size(), 0u);
}

TEST(TaskRunner, ATaskThatThrowsStillEndsWithTheDoneMessageAndItsText) {
    auto queue = std::make_shared<platform::CMessageQueue>();
    CTaskRunner runner;
    ASSERT_TRUE(runner.start([](CTaskProgress&) { throw std::runtime_error("磁盘已满"); }, queue));
    EXPECT_EQ(take_done(*queue), &runner);
    runner.join();
    EXPECT_EQ(runner.error(), "磁盘已满");
}

TEST(TaskRunner, JoinWithoutATaskReturnsAtOnce) {
    CTaskRunner runner;
    runner.join();
    EXPECT_FALSE(runner.finished());
    EXPECT_EQ(runner.progress().position(), 0u);
}

}  // namespace
}  // namespace qelt

/*
 * Posts messages to CMessageQueue, from the same thread and from workers, and takes them out again
 * with try_take, which returns at once, or take, which waits up to a limit. Each message carries a
 * number and a std::any payload, and the taker must ask for exactly the type that was posted.
 */
#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qelt::platform {
namespace {

using namespace std::chrono_literals;

TEST(MessageQueue, HandsOverMessagesInOrderWithTheirPayloads) {
    CMessageQueue queue;
    IMessageSink& sink = queue;
    auto shared = std::make_shared<std::vector<int>>(3, 7);
    sink.post(3025, std::string("/home/u/a.qpr"));
    sink.post(1, {});
    sink.post(2, shared);
    EXPECT_EQ(queue.size(), 3u);

    auto first = queue.try_take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, 3025u);
    EXPECT_EQ(std::any_cast<std::string>(first->payload), "/home/u/a.qpr");

    auto second = queue.try_take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, 1u);
    EXPECT_FALSE(second->payload.has_value());

    auto third = queue.try_take();
    ASSERT_TRUE(third);
    // Compares pointers, so the payload must be the very same vector and not a copy of it.
    EXPECT_EQ(std::any_cast<std::shared_ptr<std::vector<int>>>(third->payload), shared);

    EXPECT_FALSE(queue.try_take());
    EXPECT_EQ(queue.size(), 0u);
}

TEST(MessageQueue, TakingFromAnEmptyQueueWaitsAtMostTheTimeout) {
    CMessageQueue queue;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.take(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(MessageQueue, AWaitingTakerWakesWhenAWorkerPosts) {
    CMessageQueue queue;
    std::thread worker([&queue] {
        std::this_thread::sleep_for(10ms);
        queue.post(42, 5);
    });
    // The 10 seconds are just a limit for a broken queue; the post ends the wait early.
    auto message = queue.take(10s);
    // Joins before the ASSERT, which may leave the function: destroying a thread not yet joined
    // ends the program.
    worker.join();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message, 42u);
    EXPECT_EQ(std::any_cast<int>(message->payload), 5);
}

TEST(MessageQueue, ManyWorkersLoseNothingAndKeepTheirOwnOrder) {
    constexpr unsigned workers = 4;
    constexpr int posts = 2000;
    CMessageQueue queue;
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&queue, w] {
            for (int i = 0; i < posts; ++i)
                queue.post(w, i);
        });
    }
    // The next payload expected from each worker, indexed by message number. Worker 2's third
    // message must carry 2, and next[2] then becomes 3. Messages of different workers may mix
    // freely.
    std::vector<int> next(workers, 0);
    for (unsigned taken = 0; taken < workers * posts; ++taken) {
        auto message = queue.take(10s);
        if (!message || message->message >= workers) {
            ADD_FAILURE() << "message " << taken << " missing or from no worker";
            // Leaves only the loop, so the threads are still joined. The check also keeps the
            // index into next in range.
            break;
        }
        EXPECT_EQ(std::any_cast<int>(message->payload), next[message->message]++);
    }
    for (std::thread& thread : threads)
        thread.join();
    // Exactly 4 * 2000 = 8000 messages were posted and taken, so one left over would be a
    // duplicate.
    EXPECT_FALSE(queue.try_take());
}

}  // namespace
}  // namespace qelt::platform

/*
 * Lets CNamedMutex objects compete for one name, across processes and within one. A child made by
 * start_holder takes the mutex, and signal pipes fix the order of steps between it and the test,
 * so no step relies on guessed delays. TestHome gives each test a folder of its own, which keeps
 * its mutexes apart from those of a running program.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/child_process.h"
#include "testing/test_home.h"

namespace qelt::platform {
namespace {

using namespace std::chrono_literals;
using testing::TestHome;

constexpr const char* mutex_name = "MutexToProtectQELTCommunicationData";

// A child process that takes the mutex, says so, and holds it until told to let go.
pid_t start_holder(CSignalPipe& held, CSignalPipe& let_go) {
    return start_child([&] {
        CNamedMutex mutex;
        // A wait of 0ms tries once without blocking. Exit code 1 tells the parent that the child
        // never got the mutex.
        if (!mutex.open(mutex_name).empty() || !mutex.wait(0ms))
            return 1;
        held.notify();
        let_go.wait();
        mutex.release();
        return 0;
    });
}

TEST(NamedMutex, TheWaitTimesOutWhileAnotherProcessHoldsIt) {
    TestHome home;
    CSignalPipe held, let_go;
    pid_t holder = start_holder(held, let_go);
    // From here on the child surely holds the mutex; without this the parent might take it first.
    ASSERT_TRUE(held.wait());

    CNamedMutex mutex;
    ASSERT_EQ(mutex.open(mutex_name), "");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mutex.wait(150ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_FALSE(mutex.is_owned());

    let_go.notify();
    // The child releases shortly after the signal, not at the same moment, so this wait needs some
    // time to spare.
    EXPECT_TRUE(mutex.wait(2000ms));
    EXPECT_TRUE(mutex.is_owned());
    EXPECT_EQ(wait_child(holder), 0);
}

TEST(NamedMutex, ACrashedHolderBlocksNobody) {
    TestHome home;
    // Nobody notifies "never", so the child holds the mutex until it is killed.
    CSignalPipe held, never;
    pid_t holder = start_holder(held, never);
    ASSERT_TRUE(held.wait());
    ::kill(holder, SIGKILL);
    // Also makes sure the child is gone before the mutex is tried without waiting. A killed child
    // has no exit code and gives -1.
    EXPECT_EQ(wait_child(holder), -1);

    CNamedMutex mutex;
    ASSERT_EQ(mutex.open(mutex_name), "");
    EXPECT_TRUE(mutex.wait(0ms));
}

TEST(NamedMutex, TwoObjectsOfOneProcessExcludeEachOther) {
    TestHome home;
    CNamedMutex first, second;
    ASSERT_EQ(first.open(mutex_name), "");
    ASSERT_EQ(second.open(mutex_name), "");
    ASSERT_TRUE(first.wait(0ms));
    EXPECT_TRUE(first.wait(0ms)) << "waiting again on an owned mutex succeeds";
    EXPECT_FALSE(second.wait(20ms));
    // One release is enough after two successful waits: ownership is not counted.
    first.release();
    EXPECT_TRUE(second.wait(0ms));
    second.close();
    EXPECT_TRUE(first.wait(0ms)) << "closing releases";
}

TEST(NamedMutex, MutexesOfDifferentTestFoldersNeverMeet) {
    TestHome first_home;
    CNamedMutex first;
    ASSERT_EQ(first.open(mutex_name), "");
    ASSERT_TRUE(first.wait(0ms));

    // Moves the per-user place while the first mutex is still held, so the same name now means
    // another mutex.
    TestHome second_home;
    CNamedMutex second;
    ASSERT_EQ(second.open(mutex_name), "");
    EXPECT_TRUE(second.wait(0ms));
}

TEST(NamedMutex, BadNamesAreRefused) {
    TestHome home;
    // An empty name, one with a slash, the two special folder names and one of 201 characters are
    // refused, and the object then cannot be waited on.
    for (std::string name : {std::string(), std::string("a/b"), std::string("."), std::string(".."), std::string(201, 'm')}) {
        SCOPED_TRACE(name);
        CNamedMutex mutex;
        EXPECT_NE(mutex.open(name), "");
        EXPECT_FALSE(mutex.wait(0ms));
    }
}

}  // namespace
}  // namespace qelt::platform

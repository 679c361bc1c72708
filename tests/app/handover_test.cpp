/*
 * Covers the handover from a second start of the program to the instance already running. The
 * first two tests work on plain values; the others mostly run the sending side in a child process
 * against a CInstanceServer in this one. A sender takes the handover mutex and sends a raise
 * request; with a path that fits, it also passes the path through a memory block and sends an open
 * request. Its result comes back as the child's exit code, while RunningInstance keeps what the
 * server received.
 */
#include "app/handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/named_mutex.h"
#include "testing/test_home.h"

namespace qelt::app {
namespace {

using namespace std::chrono_literals;

TEST(Handover, RequestLines) {
    struct Case {
        std::string_view line;
        std::optional<HANDOVER_REQUEST> request;
    };
    // A request is one lower-case word and exactly one newline. The explicit length 6 keeps the
    // embedded zero byte in the last case, which a plain literal would cut off after "open".
    const Case cases[] = {
        {"raise\n", HANDOVER_REQUEST::raise}, {"open\n", HANDOVER_REQUEST::open}, {"open", std::nullopt},
        {"Open\n", std::nullopt},             {"open\n\n", std::nullopt},       {"", std::nullopt},
        {std::string_view("open\0\n", 6), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(parse_handover_request(c.line), c.request);
    }
    EXPECT_EQ(parse_handover_request(handover_request_line(HANDOVER_REQUEST::open)), HANDOVER_REQUEST::open);
    EXPECT_EQ(parse_handover_request(handover_request_line(HANDOVER_REQUEST::raise)), HANDOVER_REQUEST::raise);
}

TEST(Handover, PathInTheBlock) {
    std::vector<std::uint8_t> block(INSTANCE_MEMORY_SIZE, 0);
    // A zeroed block starts with the terminator, and that counts as no path, not as an empty one.
    EXPECT_FALSE(read_handed_path(block));  // never written

    ASSERT_TRUE(write_handed_path(block, u"/tmp/项目.qpr"));
    // Units are stored low byte first, so '/' becomes 0x2F followed by 0.
    EXPECT_EQ(block[0], '/');
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(read_handed_path(block), u"/tmp/项目.qpr");

    const std::u16string longest(MAX_HANDED_PATH_UNITS, u'x');
    ASSERT_TRUE(write_handed_path(block, longest));
    EXPECT_EQ(read_handed_path(block), longest);
    // One unit too many is refused before anything is written; the read that follows still finds
    // the previous path whole.
    EXPECT_FALSE(write_handed_path(block, longest + u'x'));
    EXPECT_EQ(read_handed_path(block), longest);

    // No zero within 4096 units: nothing to read.
    std::fill(block.begin(), block.end(), 0x41);
    EXPECT_FALSE(read_handed_path(block));
    // A block too small for the path is left alone.
    std::vector<std::uint8_t> small(8, 0);
    // Eight bytes hold four units, but "/tmp/a" needs six and a terminator.
    EXPECT_FALSE(write_handed_path(small, u"/tmp/a"));
    EXPECT_FALSE(read_handed_path(small));
}

// A running instance in this process that records what reaches it; requests are answered after
// `delay` on a thread of their own, as the window thread would after handling them.
class RunningInstance {
public:
    explicit RunningInstance(std::chrono::milliseconds delay = 0ms) : delay_(delay) {}
    // The server stops before the joins because its handler appends to answering_, and this loop
    // walks the vector without taking lock_.
    ~RunningInstance() {
        server.stop();
        for (auto& thread : answering_) thread.join();
    }

    // Returns an empty text on success. The claim comes first: only the first instance may start
    // the server.
    std::string start() {
        if (!server.claim()) return "not the first instance";
        // The handler shares its vectors with the test thread, hence the lock. It reads the handed
        // path while handling the open request, before the reply lets the sender go on.
        return server.start([this](HANDOVER_REQUEST request, std::shared_ptr<CHandoverReply> reply) {
            std::lock_guard guard(lock_);
            requests_.push_back(request);
            if (request == HANDOVER_REQUEST::open) paths_.push_back(server.handed_path().value_or(u"(none)"));
            // Reply and delay are captured by value: the handler returns at once, and the thread
            // still needs both when the delay is over.
            answering_.emplace_back([reply, delay = delay_] {
                std::this_thread::sleep_for(delay);
                reply->answer();
            });
        });
    }
    std::vector<HANDOVER_REQUEST> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }
    std::vector<std::u16string> paths() {
        std::lock_guard guard(lock_);
        return paths_;
    }

    CInstanceServer server;

private:
    std::chrono::milliseconds delay_;
    std::mutex lock_;
    std::vector<HANDOVER_REQUEST> requests_;
    std::vector<std::u16string> paths_;
    std::vector<std::thread> answering_;
};

// Sends from a process of its own, as a real second start would. The result enum travels as the
// exit code, so callers compare against its integer value.
int hand_over_in_child(const std::string& line, std::chrono::milliseconds wait = HANDOVER_MUTEX_WAIT) {
    return platform::run_child([&] { return static_cast<int>(hand_over_command_line(line, wait)); });
}

class HandoverTest : public ::testing::Test {
protected:
    testing::TestHome home;
};

TEST_F(HandoverTest, WithoutARunningInstanceNothingAnswers) {
    EXPECT_EQ(hand_over_in_child("/tmp/a.qpr"), static_cast<int>(HANDOVER_RESULT::no_instance));
}

TEST_F(HandoverTest, SecondStartFindsTheMarkAndRaisesTheWindow) {
    RunningInstance instance;
    ASSERT_EQ(instance.start(), "");
    // Exit code 0 means the second claim was refused while this process holds the mark.
    EXPECT_EQ(platform::run_child([] {
                  CInstanceServer second;
                  return second.claim() ? 1 : 0;
              }),
              0);
    EXPECT_EQ(hand_over_in_child(""), static_cast<int>(HANDOVER_RESULT::raised));
    EXPECT_EQ(instance.requests(), std::vector{HANDOVER_REQUEST::raise});
    EXPECT_TRUE(instance.paths().empty());
}

TEST_F(HandoverTest, PathIsHandedOverAndAnsweredAfterItWasHandled) {
    RunningInstance instance(300ms);
    ASSERT_EQ(instance.start(), "");
    const auto started = std::chrono::steady_clock::now();
    // The quotes keep the blank inside the path; the word after the closing quote is not handed
    // over.
    EXPECT_EQ(hand_over_in_child("\"/tmp/my work/a.qpr\" more"), static_cast<int>(HANDOVER_RESULT::handed_over));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms);  // two requests, each answered late
    EXPECT_EQ(instance.requests(), (std::vector{HANDOVER_REQUEST::raise, HANDOVER_REQUEST::open}));
    EXPECT_EQ(instance.paths(), std::vector<std::u16string>{u"/tmp/my work/a.qpr"});
}

TEST_F(HandoverTest, OverlongCommandLineOnlyRaises) {
    RunningInstance instance;
    ASSERT_EQ(instance.start(), "");
    // 4096 characters leave no room for the terminator in a block of 4096 units, so the window is
    // raised and no path is sent. 4095 just fit, which is why a single path is recorded.
    EXPECT_EQ(hand_over_in_child(std::string(4096, 'a')), static_cast<int>(HANDOVER_RESULT::raised));
    EXPECT_EQ(hand_over_in_child(std::string(4095, 'a')), static_cast<int>(HANDOVER_RESULT::handed_over));
    EXPECT_EQ(instance.paths(), std::vector<std::u16string>{std::u16string(4095, u'a')});
}

TEST_F(HandoverTest, ALaterSenderWaitsForTheMutex) {
    // The test itself holds the mutex and so plays a sender in the middle of its handover.
    platform::CNamedMutex mutex;
    ASSERT_EQ(mutex.open(HANDOVER_MUTEX_NAME), "");
    RunningInstance instance;
    ASSERT_EQ(instance.start(), "");

    ASSERT_TRUE(mutex.wait(0ms));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(hand_over_in_child("/tmp/late.qpr", 200ms), static_cast<int>(HANDOVER_RESULT::busy));
    // The bound stays 10 ms under the 200 ms wait to leave room for timer granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 190ms);

    // Released within the wait: the later sender goes on.
    std::thread releaser([&] {
        // 150 ms lies well inside the 2000 ms the sender is ready to wait. The mutex was taken on
        // the test thread and is released on this one.
        std::this_thread::sleep_for(150ms);
        mutex.release();
    });
    EXPECT_EQ(hand_over_in_child("/tmp/late.qpr", 2000ms), static_cast<int>(HANDOVER_RESULT::handed_over));
    releaser.join();
    EXPECT_EQ(instance.paths(), std::vector<std::u16string>{u"/tmp/late.qpr"});
}

TEST_F(HandoverTest, TwoSecondStartsAtOnceAreServedOneAfterTheOther) {
    RunningInstance instance(200ms);
    ASSERT_EQ(instance.start(), "");
    // Both children start before either is waited for, so they compete for the mutex. Were the
    // handovers to overlap, one path could overwrite the other before it is read. Which child wins
    // is open, hence the sort before comparing.
    const pid_t first = platform::start_child([] { return static_cast<int>(hand_over_command_line("/tmp/one.qpr")); });
    const pid_t second = platform::start_child([] { return static_cast<int>(hand_over_command_line("/tmp/two.qpr")); });
    EXPECT_EQ(platform::wait_child(first), static_cast<int>(HANDOVER_RESULT::handed_over));
    EXPECT_EQ(platform::wait_child(second), static_cast<int>(HANDOVER_RESULT::handed_over));
    auto paths = instance.paths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"/tmp/one.qpr", u"/tmp/two.qpr"}));
}

TEST_F(HandoverTest, KilledInstanceLeavesNothingThatBlocksANewStart) {
    // The child reports through the pipe once it has claimed and started. Killing it earlier would
    // prove nothing about what a running instance leaves behind.
    platform::CSignalPipe ready;
    const pid_t first = platform::start_child([&] {
        CInstanceServer server;
        if (!server.claim() || !server.start([](HANDOVER_REQUEST, std::shared_ptr<CHandoverReply>) {}).empty())
            return 1;
        ready.notify();
        for (;;) pause();
    });
    ASSERT_TRUE(ready.wait());
    ::kill(first, SIGKILL);
    // A child ended by a signal has no exit code and is reported as -1. SIGKILL lets no destructor
    // run, so any cleanup must come from the system or from the next start.
    EXPECT_EQ(platform::wait_child(first), -1);

    EXPECT_EQ(hand_over_in_child("/tmp/a.qpr"), static_cast<int>(HANDOVER_RESULT::no_instance));
    RunningInstance instance;
    ASSERT_EQ(instance.start(), "");
    EXPECT_EQ(hand_over_in_child("/tmp/a.qpr"), static_cast<int>(HANDOVER_RESULT::handed_over));
}

TEST_F(HandoverTest, SilentPeersAndGarbageDoNotStopTheServer) {
    RunningInstance instance;
    ASSERT_EQ(instance.start(), "");
    // A peer that sends nonsense, and one that connects and says nothing, then goes away.
    for (std::string_view bytes : {std::string_view("hello\n"), std::string_view("")}) {
        platform::run_child([&] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = handover_socket_path().string();
            std::memcpy(address.sun_path, path.data(), path.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;
            [[maybe_unused]] ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
            ::close(fd);
            return 0;
        });
    }
    // An ordinary sender is still served after both peers, and its raise is the only request the
    // handler saw.
    EXPECT_EQ(hand_over_in_child(""), static_cast<int>(HANDOVER_RESULT::raised));
    EXPECT_EQ(instance.requests(), std::vector{HANDOVER_REQUEST::raise});
}

}  // namespace
}  // namespace qelt::app

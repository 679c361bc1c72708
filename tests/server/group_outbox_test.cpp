#include "server/group_outbox.h"

#include "base/binary_io.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <poll.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qelt::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::string framed(std::string_view payload) {
    std::string frame;
    append_u32(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

// A TCP connection over 127.0.0.1: the outbox writes to `sender`, the test reads from `receiver`.
class GroupOutboxTest : public ::testing::Test {
protected:
    GroupOutboxTest() {
        tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        sender_.connect(acceptor.local_endpoint());
        acceptor.accept(receiver_);
        outbox_.open(sender_.native_handle());
    }

    std::string receive(std::size_t size) {
        std::string bytes(size, '\0');
        asio::read(receiver_, asio::buffer(bytes));
        return bytes;
    }
    // True when nothing arrives within a short while.
    bool nothing_arrives() {
        pollfd readable{receiver_.native_handle(), POLLIN, 0};
        return ::poll(&readable, 1, 50) == 0;
    }
    // What the I/O thread's writer does with the frames it takes: writes them whole.
    std::size_t write_as_io_writer() {
        std::size_t written = 0;
        for (const std::string& frame : outbox_.take_for_io_writer()) written += asio::write(sender_, asio::buffer(frame));
        return written;
    }

    asio::io_context io_;
    tcp::socket sender_{io_};
    tcp::socket receiver_{io_};
    CGroupOutbox outbox_;
};

TEST_F(GroupOutboxTest, ACallerAloneWritesItsFramesAtOnceAndInOrder) {
    const std::vector<std::string> frames = {framed("first"), framed(""), framed("third")};
    for (const std::string& frame : frames) EXPECT_FALSE(outbox_.send(frame));
    EXPECT_EQ(receive(frames[0].size() + frames[1].size() + frames[2].size()), frames[0] + frames[1] + frames[2]);
    EXPECT_TRUE(outbox_.take_for_io_writer().empty());
}

TEST_F(GroupOutboxTest, WhatTheSocketDoesNotTakeWaitsForTheIoWriterAheadOfLaterFrames) {
    // Nobody reads yet and the buffers are capped, so the socket takes only part of a frame this
    // large whatever the system's buffer tuning.
    sender_.set_option(asio::socket_base::send_buffer_size(65536));
    receiver_.set_option(asio::socket_base::receive_buffer_size(65536));
    const std::string large = framed(std::string(16 << 20, 'L'));
    EXPECT_TRUE(outbox_.send(large));
    // The I/O writer now writes; a later frame queues behind the rest, even once there is room.
    EXPECT_FALSE(outbox_.send(framed("later")));
    EXPECT_FALSE(outbox_.queue_for_io_writer(framed("")));

    std::string received;
    std::thread reader([&] { received = receive(large.size() + framed("later").size()); });
    const std::vector<std::string> taken = outbox_.take_for_io_writer();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_LT(taken[0].size(), large.size());
    EXPECT_EQ(taken[0], large.substr(large.size() - taken[0].size()));
    EXPECT_EQ(taken[1], framed("later"));
    for (const std::string& frame : taken) asio::write(sender_, asio::buffer(frame));
    reader.join();
    EXPECT_EQ(received, large + framed("later"));

    // With the queue empty the I/O writer gives the writing back to callers.
    EXPECT_TRUE(outbox_.take_for_io_writer().empty());
    EXPECT_FALSE(outbox_.send(framed("direct")));
    EXPECT_EQ(receive(framed("direct").size()), framed("direct"));
}

TEST_F(GroupOutboxTest, TheIoWriterQueuesAKeepAliveOnlyWhileNobodyWrites) {
    EXPECT_TRUE(outbox_.queue_for_io_writer(framed("")));
    // A caller's frame goes behind the keep-alive the I/O writer now owns.
    EXPECT_FALSE(outbox_.send(framed("after")));
    EXPECT_TRUE(nothing_arrives());
    EXPECT_EQ(write_as_io_writer(), 4 + framed("after").size());
    EXPECT_EQ(receive(4 + framed("after").size()), framed("") + framed("after"));
    EXPECT_TRUE(outbox_.take_for_io_writer().empty());
}

TEST_F(GroupOutboxTest, AfterCloseNothingIsWritten) {
    outbox_.close();
    EXPECT_TRUE(outbox_.is_closed());
    EXPECT_FALSE(outbox_.send(framed("too late")));
    EXPECT_FALSE(outbox_.queue_for_io_writer(framed("")));
    EXPECT_TRUE(outbox_.take_for_io_writer().empty());
    EXPECT_TRUE(nothing_arrives());
}

TEST_F(GroupOutboxTest, FramesOfManyCallersArriveWholeAndEachCallersInOrder) {
    // Small socket buffers and a reader that pauses now and then make callers meet a full socket
    // often and hand over to the I/O writer, which a thread plays here as the connection's does;
    // callers that pause too let the queue run empty, so that the writing goes back to them.
    sender_.set_option(asio::socket_base::send_buffer_size(4096));
    sender_.set_option(tcp::no_delay(true));
    receiver_.set_option(asio::socket_base::receive_buffer_size(65536));
    constexpr int callers = 8;
    constexpr int frames_each = 500;
    std::mutex lock;
    std::condition_variable woken;
    int wakes = 0;
    bool done = false;
    std::thread io_writer([&] {
        std::unique_lock hold(lock);
        for (;;) {
            woken.wait(hold, [&] { return wakes > 0 || done; });
            if (wakes == 0) return;
            wakes = 0;
            hold.unlock();
            while (write_as_io_writer() != 0) {
            }
            hold.lock();
        }
    });
    std::map<int, std::vector<int>> arrived;
    std::thread reader([&] {
        for (int frame = 0; frame < callers * frames_each; ++frame) {
            if (frame % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::uint32_t length = 0;
            BINARY_READER(receive(4)).read_u32(length);
            const std::string payload = receive(length);
            const std::size_t space = payload.find(' ');
            arrived[std::stoi(payload.substr(0, space))].push_back(std::stoi(payload.substr(space + 1)));
        }
    });
    std::vector<std::thread> senders;
    for (int caller = 0; caller < callers; ++caller)
        senders.emplace_back([&, caller] {
            for (int number = 0; number < frames_each; ++number) {
                if (number % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Sizes up to 20 kB, larger than the buffers, so that frames end up split between writers.
                const std::string payload = std::to_string(caller) + ' ' + std::to_string(number) + ' ' +
                                            std::string(static_cast<std::size_t>(number * 37 % 20000), 'x');
                if (!outbox_.send(framed(payload))) continue;
                std::lock_guard hold(lock);
                ++wakes;
                woken.notify_one();
            }
        });
    for (std::thread& sender : senders) sender.join();
    reader.join();
    {
        std::lock_guard hold(lock);
        done = true;
        woken.notify_one();
    }
    io_writer.join();
    ASSERT_EQ(arrived.size(), static_cast<std::size_t>(callers));
    for (const auto& [caller, numbers] : arrived) {
        SCOPED_TRACE(caller);
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(frames_each));
        for (int number = 0; number < frames_each; ++number) EXPECT_EQ(numbers[number], number);
    }
}

}  // namespace
}  // namespace qelt::server

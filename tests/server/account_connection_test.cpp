/*
 * Drives a single client connection against an account server process and checks what a caller
 * sees when an exchange works, stalls, breaks off or arrives damaged. The peer's switches script
 * its behaviour, login() signs in, and commands follow on the same socket. A lost or late answer
 * throws std::system_error and closes the connection, whereas a command on a closed connection
 * returns a text and sends nothing. What reached the server is read back from the lines the peer
 * prints, of which the first two "recv" lines belong to the sign-in. Connects that fail or hang
 * are checked separately.
 */
#include "server/account_connection.h"

#include "account_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace qelt::server {
namespace {

using qelt::testing::CPeerProcess;

// A connection to the peer, signed in as alice.
std::unique_ptr<CQELTClientConnection> signed_in(const CPeerProcess& peer, ACCOUNT_TIMEOUTS timeouts = short_timeouts()) {
    auto connection = std::make_unique<CQELTClientConnection>("127.0.0.1", peer.port(), timeouts);
    // login() opens the socket itself, so no connect() call comes before it. A result other than
    // CONNECTED is recorded with EXPECT, and the calling test still gets the connection and runs
    // on.
    const std::string result =
        connection->login(peer_account, [](std::string_view challenge) { return answer_for(peer_password, challenge); });
    EXPECT_EQ(result, "CONNECTED");
    return connection;
}

// Every way a reply can go wrong, and what the exchange makes of it.
TEST(AccountConnectionTest, FailureTable) {
    enum class OUTCOME { reply, fails };
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::string command;
        OUTCOME outcome;
        std::string reply;  // for OUTCOME::reply
        // Checked for both outcomes. The wrong check byte is the one case that returns normally
        // and still closes the connection; its empty reply looks just like that of an empty frame,
        // so a caller can tell the two apart only through is_open().
        bool open_after;
    };
    // The times are chosen against the limits of 300 in short_timeouts(): a delay of 900 ms
    // outlasts them, one of 30 ms does not, and pauses of 60 ms still let the 3000 bytes arrive in
    // four segments.
    const Case cases[] = {
        {"text line", {"--reply", "ping=200"}, "ping\n", OUTCOME::reply, "200", true},
        {"text line with bytes after the line feed", {"--reply", "ping=200\\nmore"}, "ping\n", OUTCOME::reply,
         "200\nmore", true},
        {"empty frame", {"--raw-framed", "ping="}, "ping\n", OUTCOME::reply, "", true},
        {"frame with its body in one piece", {"--raw-framed", "ping=body\\nwith lines"}, "ping\n", OUTCOME::reply,
         "body\nwith lines", true},
        {"frame in segments with pauses", {"--raw-framed", "ping=" + std::string(3000, 'z'), "--segments", "4",
          "--segment-pause-ms", "60"}, "ping\n", OUTCOME::reply, std::string(3000, 'z'), true},
        {"never answers", {"--mute-commands"}, "ping\n", OUTCOME::fails, "", false},
        {"answers late", {"--reply", "ping=200", "--delay-ms", "900"}, "ping\n", OUTCOME::fails, "", false},
        {"answers a little late, within the deadline", {"--reply", "ping=200", "--delay-ms", "30"}, "ping\n",
         OUTCOME::reply, "200", true},
        {"wrong check byte", {"--raw-framed", "ping=abc", "--bad-check"}, "ping\n", OUTCOME::reply, "", false},
        {"close inside a body", {"--raw-framed", "ping=" + std::string(400, 'q'), "--close-in-body"}, "ping\n",
         OUTCOME::fails, "", false},
        {"1025 bytes without a line feed", {"--long-line"}, "ping\n", OUTCOME::fails, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = start_account_peer(c.switches);
        auto connection = signed_in(*peer);
        std::string reply;
        if (c.outcome == OUTCOME::fails) {
            EXPECT_THROW(connection->send_command(c.command, reply), std::system_error);
        } else {
            EXPECT_NO_THROW(connection->send_command(c.command, reply));
            EXPECT_EQ(reply, c.reply);
        }
        EXPECT_EQ(connection->is_open(), c.open_after);
        if (!c.open_after) {
            // Nothing is sent before the next connect.
            const std::size_t received = peer->lines_after("recv").size();
            // No exception this time: the text lands in reply and is also the return value, as the
            // unreachable port test checks.
            connection->send_command("ping\n", reply);
            EXPECT_EQ(reply, "Server disconnected.");
            EXPECT_EQ(peer->lines_after("recv").size(), received);
        }
    }
}

}  // namespace
}  // namespace qelt::server

namespace qelt::server {
namespace {

TEST(AccountConnectionTest, CloseAfterACommandFailsTheNextExchange) {
    auto peer = start_account_peer({"--reply", "ping=200", "--close-after", "1"});
    auto connection = signed_in(*peer);
    std::string reply;
    connection->send_command("ping\n", reply);
    EXPECT_EQ(reply, "200");
    // The peer has to be seen closing before the next command goes out, or the outcome would
    // depend on which side was faster.
    ASSERT_TRUE(peer->wait_for_lines("closed", 1, std::chrono::seconds(5)));
    // The client learns of the close when it uses the socket, so this command throws instead of
    // returning the text for a closed connection.
    EXPECT_THROW(connection->send_command("ping\n", reply), std::system_error);
    EXPECT_FALSE(connection->is_open());
    // A fresh connect opens it again.
    connection->login(peer_account, [](std::string_view challenge) { return answer_for(peer_password, challenge); });
    EXPECT_TRUE(connection->is_open());
}

TEST(AccountConnectionTest, KeepAliveWritesOneLineFeedAndReadsNothing) {
    auto peer = start_account_peer({"--reply", "ping=200"});
    auto connection = signed_in(*peer);
    connection->keep_alive();
    std::string reply;
    connection->send_command("ping\n", reply);
    EXPECT_EQ(reply, "200");
    // Entries 0 and 1 are the two sign-in lines. The bare line feed appears as an empty entry 2
    // and not as part of the ping behind it.
    EXPECT_EQ(peer->lines_after("recv").at(2), "");
    EXPECT_EQ(peer->lines_after("recv").at(3), "ping");
}

TEST(AccountConnectionTest, SignInStepsFailOnBadLines) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {"never sends the challenge", {"--mute-login"}},
        {"challenge over 32 bytes", {"--long-challenge"}},
        {"result over 128 bytes", {"--long-result"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = start_account_peer(c.switches);
        CQELTClientConnection connection("127.0.0.1", peer->port(), short_timeouts());
        EXPECT_THROW(connection.login(peer_account,
                                      [](std::string_view challenge) { return answer_for(peer_password, challenge); }),
                     std::system_error);
        EXPECT_FALSE(connection.is_open());
    }
}

TEST(AccountConnectionTest, UnreachablePortFailsTheConnect) {
    // The peer is started and ended again just to get a port number on which nothing listens any
    // more.
    std::uint16_t port = 0;
    {
        auto peer = start_account_peer();
        port = peer->port();
    }
    CQELTClientConnection connection("127.0.0.1", port, short_timeouts());
    EXPECT_THROW(connection.connect(), std::system_error);
    EXPECT_FALSE(connection.is_open());
    std::string reply;
    EXPECT_EQ(connection.send_command("ping\n", reply), "Server disconnected.");
}

TEST(AccountConnectionTest, AnswerThatCannotBeMadeEndsTheSignInWithoutAResult) {
    auto peer = start_account_peer();
    CQELTClientConnection connection("127.0.0.1", peer->port(), short_timeouts());
    // An empty answer from the callback makes login() return this text instead of throwing, so a
    // caller has to check the result as well as catch std::system_error.
    EXPECT_EQ(connection.login(peer_account, [](std::string_view) { return std::string(); }), "无法连接服务器。");
}

}  // namespace
}  // namespace qelt::server

namespace qelt::server {
namespace {

// A listener on 127.0.0.1 that never accepts and whose queue is full: the kernel drops further
// connection requests, so a connect to it hangs until its deadline.
class CFullListener {
public:
    CFullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which lets the kernel pick a free one.
        // getsockname() then writes the chosen port back, and the filling connects below use the
        // same address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the queue without waiting for the handshakes to finish.
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, so connect() returns while its handshake is still under way. A
            // blocking one would hang this constructor as soon as the queue was full.
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(client);
        }
        // Gives the handshakes time to take up the queue; a test that connected sooner might still
        // find a place in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~CFullListener() {
        for (int client : fillers_) ::close(client);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(AccountConnectionTest, ConnectGivesUpAtItsDeadline) {
    CFullListener listener;
    CQELTClientConnection connection("127.0.0.1", listener.port(), {300, 200});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(connection.connect(), std::system_error);
    EXPECT_FALSE(connection.is_open());
    // Well before the system's own connect time-out of minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
}  // namespace qelt::server

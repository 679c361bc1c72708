/*
 * Runs the registry of group server connections against a real server process, from the lookup of
 * token and address through the handshake to requests, replies and closing. A test sets up peer,
 * directory and registry in start(), gets a shared connection by name, and uses call() or a
 * request object with send_request() and wait(). Replies are matched to requests by context and
 * sequence, so they may come late or in another order. Timing values are shortened per test to
 * bring on one time limit while the others stay out of the way. Ownership matters too: a
 * connection lives on while a caller holds it, and the registry drops it afterwards.
 */
#include "server/group_registry.h"

#include "account_peer.h"
#include "group_peer.h"

#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace qelt::server {
namespace {

using qelt::testing::CPeerProcess;
using namespace std::chrono_literals;


// A registry whose directory hands out the peer's address.
class GroupConnectionTest : public ::testing::Test {
protected:
    void start(std::vector<std::string> switches, GROUP_SERVER_TIMING timing = short_group_timing(),
               bool alice_is_member = true) {
        // Tests with tables call start() repeatedly. The old registry goes before its peer is
        // replaced, and the new one is built once the directory knows the new peer's address.
        registry_.reset();
        peer_ = start_group_peer(std::move(switches), alice_is_member);
        directory_.address = peer_address(*peer_);
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), timing);
    }
    GROUP_CONNECTION_RESULT connect(std::string_view name = "team", std::string_view address = {}) {
        return registry_->get_group_server_connection(name, address);
    }
    // Returns null after a failed connect, with the error recorded. The caller should keep the
    // pointer for as long as it needs the connection, because the sweep drops one that nobody
    // holds.
    std::shared_ptr<CCorperativeServerConnection> connected() {
        GROUP_CONNECTION_RESULT result = connect();
        EXPECT_EQ(result.error, "");
        return result.connection;
    }
    bool peer_printed(std::string_view prefix, std::size_t count = 1) const {
        return peer_->wait_for_lines(prefix, count, 5s);
    }
    // Waits (bounded) until the connection has ended on its own.
    static bool ends(const CCorperativeServerConnection& connection) {
        // 500 rounds of 10 ms make about five seconds at most.
        for (int i = 0; i < 500 && connection.is_usable(); ++i) std::this_thread::sleep_for(10ms);
        return !connection.is_usable();
    }

    TEST_DIRECTORY directory_;
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<CCorperativeServerRegistry> registry_;
};

TEST_F(GroupConnectionTest, AMemberAttachesAndEachRequestGetsItsOwnReply) {
    start(script("get_group_list\n", u32(0)));
    const auto connection = connected();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->is_usable());
    EXPECT_EQ(connection->user_id(), 42u);
    EXPECT_EQ(connection->server_word(), 0x5157u);
    EXPECT_EQ(connection->server_number(), 7u);
    ASSERT_TRUE(peer_printed("hello"));
    EXPECT_EQ(peer_->lines_after("hello").front(), "alice 20250502 team");

    std::string reply;
    EXPECT_EQ(connection->call(0, "get_group_list\n", reply), "");
    EXPECT_EQ(reply, u32(0));
    // No script covers this body, so the peer sends it back unchanged.
    EXPECT_EQ(connection->call(5, "echo me", reply), "");
    EXPECT_EQ(reply, "echo me");
    // Each request payload is its body behind the context and a sequence without bit 31.
    const auto frames = peer_->lines_after("recv frame");
    ASSERT_EQ(frames.size(), 2u);
    // Both numbers are four bytes with the low byte first. Sequences count up from 1 on a
    // connection whatever the context is: the second request has context 5 and sequence 2.
    EXPECT_EQ(frames[0], "\\x00\\x00\\x00\\x00\\x01\\x00\\x00\\x00get_group_list\\x0a");
    EXPECT_EQ(frames[1], "\\x05\\x00\\x00\\x00\\x02\\x00\\x00\\x00echo me");
    EXPECT_EQ(connection->pending_count(), 0u);
}

TEST_F(GroupConnectionTest, HandshakeFailuresReachTheCallerAsTheirTexts) {
    struct Case {
        std::string name;
        std::vector<std::string> switches;
        std::string error;
    };
    // The first two refusals have texts of their own. The other five, from a malformed reply to
    // plain silence, reach the caller as the same general text.
    const std::vector<Case> cases = {
        {"not a member", {"--member", "bob:1"}, "当前用户不是协同服务器的成员。"},
        {"signed out", {"--signed-out", "alice"}, "当前用户未登录。"},
        {"407 without line feed", {"--handshake-reply", "407"}, "无法连接服务器。"},
        {"reply length 257 refused unread", {"--handshake-length", "257"}, "无法连接服务器。"},
        {"reply length 0", {"--handshake-length", "0"}, "无法连接服务器。"},
        {"other key", {"--token", "another token"}, "无法连接服务器。"},
        {"silent server, closed after the limit", {"--silent-handshake"}, "无法连接服务器。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // alice is left out of the members for the first case, since the point of that case is
        // that only bob is one.
        start(c.switches, short_group_timing(), c.name != "not a member");
        const GROUP_CONNECTION_RESULT result = connect();
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.connection);
        // A failed attempt leaves nothing registered, so the next call tries afresh.
        EXPECT_EQ(registry_->connection_count(), 0u);
    }
}

TEST_F(GroupConnectionTest, AddressesAndTheirPorts) {
    start({});
    struct Case {
        std::string address;
        std::string error;
    };
    // An address that cannot be parsed gets a different text from one that parses but does not
    // answer. A port must be a number of 16 bits, so 65536 is refused, and neither the host nor
    // the port after a colon may be empty.
    const std::vector<Case> cases = {
        {peer_address(*peer_), ""},
        {"", "协同服务器地址未知。"},
        {"127.0.0.1:abc", "协同服务器地址未知。"},
        {"127.0.0.1:65536", "协同服务器地址未知。"},
        {"127.0.0.1:", "协同服务器地址未知。"},
        {":" + std::to_string(peer_->port()), "协同服务器地址未知。"},
        // Nothing listens on port 1.
        {"127.0.0.1:1", "无法连接服务器。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        directory_.address = c.address;
        // A new registry for each address, because connect() uses the same name throughout and
        // would otherwise be given the connection made for the first case.
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
        EXPECT_EQ(connect().error, c.error);
    }
}

TEST_F(GroupConnectionTest, AnAddressWithoutPortUses9001AndAColonGivesItsPort) {
    for (const auto& [port, address] : {std::pair{"9001", "127.0.0.1"}, std::pair{"9100", "127.0.0.1:9100"}}) {
        SCOPED_TRACE(address);
        std::unique_ptr<CPeerProcess> peer;
        try {
            peer = std::make_unique<CPeerProcess>(
                "qelt_group_server", std::vector<std::string>{"--token", group_token, "--member", "alice:42", "--port", port});
        } catch (const std::exception&) {
            // The ports are fixed, so another process may hold them. The skip ends the whole test,
            // which means that 9100 is not tried if 9001 is taken.
            GTEST_SKIP() << "port " << port << " is taken on this machine";
        }
        directory_.address = address;
        registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
        EXPECT_EQ(connect().error, "");
        // Closes the connection before the peer, which is local to this round, is destroyed.
        registry_.reset();
    }
}

TEST_F(GroupConnectionTest, AnOverrideAddressStillAsksTheAccountServerForTheToken) {
    start({});
    const std::string right = peer_address(*peer_);
    directory_.address = "127.0.0.1:1";
    registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
    EXPECT_EQ(connect("team", right).error, "");
    // The directory points at a dead port, so success shows that the override was used, and the
    // count shows that the directory was asked all the same.
    EXPECT_EQ(*directory_.asked, 1);

    directory_.failure = "没有找到协同服务器。";
    registry_ = std::make_unique<CCorperativeServerRegistry>(directory_.directory(), short_group_timing());
    // A good override does not help when the lookup fails, because the token comes from there. The
    // counter is shared between the registries, hence 2 below.
    EXPECT_EQ(connect("team", right).error, "没有找到协同服务器。");
    EXPECT_EQ(*directory_.asked, 2);
}

TEST_F(GroupConnectionTest, TheAccountServerHandsOutTokenAndAddress) {
    start({});
    qelt::testing::TestHome home;
    CSettingsStore settings;
    settings.set_value("account", peer_account);
    settings.set_value("password", peer_password);
    const auto account_peer = start_account_peer(
        {"--reply", "get_server_info team=" + std::string(group_token) + " 7 " + peer_address(*peer_), "--reply",
         "get_server_info gone=404"});
    // No window queue and no callback for asking the user: the sign-in has to succeed with the
    // account stored above. The client is declared before the registry, whose lookup holds a
    // reference to it, and so outlives it.
    CQELTClientManager client(settings, nullptr, ACCOUNT_CLIENT_OPTIONS{short_timeouts()});
    ASSERT_TRUE(client.connect_account_server({"127.0.0.1", account_peer->port()}, nullptr));
    CCorperativeServerRegistry registry(
        {[&client](std::string_view name, COOPERATIVE_SERVER_INFO& info) {
             return client.get_cooperative_server_info(name, info.token, info.address, info.number);
         },
         [] { return std::string("alice"); }},
        short_group_timing());
    const GROUP_CONNECTION_RESULT result = registry.get_group_server_connection("team", "");
    EXPECT_EQ(result.error, "");
    // The 7 is the middle field of the scripted get_server_info reply, between token and address.
    EXPECT_EQ(result.connection->server_number(), 7u);
    EXPECT_EQ(registry.get_group_server_connection("gone", "").error, "没有找到协同服务器。");
}

TEST_F(GroupConnectionTest, OneConnectionPerNameAlsoForTwoThreadsAtOnce) {
    start({"--delay-ms", "0"});
    std::promise<void> go;
    // Both threads block on this future, so that set_value() releases them together and their
    // calls overlap as far as possible.
    std::shared_future<void> ready = go.get_future().share();
    auto first = std::async(std::launch::async, [&] { ready.wait(); return connect(); });
    auto second = std::async(std::launch::async, [&] { ready.wait(); return connect(); });
    go.set_value();
    const GROUP_CONNECTION_RESULT a = first.get();
    const GROUP_CONNECTION_RESULT b = second.get();
    ASSERT_TRUE(a.connection && b.connection);
    EXPECT_EQ(a.connection, b.connection);
    EXPECT_EQ(connect().connection, a.connection);
    EXPECT_EQ(registry_->connection_count(), 1u);
    // A name that differs in one byte is another server.
    const GROUP_CONNECTION_RESULT other = connect("teaM");
    ASSERT_TRUE(other.connection);
    EXPECT_NE(other.connection, a.connection);
    EXPECT_EQ(registry_->connection_count(), 2u);
    // Both first callers may have asked the account server before either made the connection;
    // still only one handshake per name reached the server.
    EXPECT_LE(*directory_.asked, 3);
    ASSERT_TRUE(peer_printed("hello", 2));
    EXPECT_EQ(peer_->lines_after("hello").size(), 2u);
}

TEST_F(GroupConnectionTest, AnEndedConnectionSaysSoAndTheNextCallMakesAFreshOne) {
    start({"--close-after", "1"});
    const auto connection = connected();
    std::string reply;
    // The result is ignored, since this call serves only to use up the one answer after which the
    // peer closes.
    connection->call(0, "bye", reply);
    ASSERT_TRUE(ends(*connection));
    EXPECT_EQ(connection->wait_until_ready(0ms), "服务器已断开连接。");
    EXPECT_FALSE(connection->send_request(0, std::make_shared<CCorperativeServerRequest>("late"), true));
    // A request on an ended connection fails at once, and with a text that differs from a timeout,
    // so the caller knows that it was not sent.
    EXPECT_EQ(connection->call(0, "late", reply), request_not_sent_text);
    const auto fresh = connected();
    ASSERT_TRUE(fresh);
    // The old connection is still held here, but the registry must not hand it out again once it
    // has ended.
    EXPECT_NE(fresh, connection);
    EXPECT_TRUE(fresh->is_usable());
}

TEST_F(GroupConnectionTest, TheSweepDropsAnUnusedConnectionAndCancelsItsRequests) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    // Far longer than the test, so that the request cannot expire first: its end has to be the
    // "cancel" of the sweep and not a "timeout".
    timing.request_limit = 100s;
    start({"--mute"}, timing);
    auto connection = connected();
    const auto request = std::make_shared<CCorperativeServerRequest>("never answered");
    ASSERT_TRUE(connection->send_request(0, request, true));
    ASSERT_TRUE(peer_printed("recv frame"));
    // While a project holds it, the sweep leaves it alone.
    std::this_thread::sleep_for(timing.sweep_period * 5);
    EXPECT_EQ(registry_->connection_count(), 1u);
    connection.reset();
    EXPECT_EQ(request->wait(5s), "cancel");
    // Read without waiting, so the registry must have removed its entry by the time the cancelled
    // request wakes up.
    EXPECT_EQ(registry_->connection_count(), 0u);
    ASSERT_TRUE(peer_printed("closed"));
}

TEST_F(GroupConnectionTest, AnIdleClientSendsOneFourByteKeepAlive) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    timing.keep_alive = 150ms;
    start({}, timing);
    const auto connection = connected();
    ASSERT_TRUE(peer_printed("recv keepalive"));
    // A keep-alive is four zero bytes, and the peer lists it apart from request frames, as the
    // next check shows.
    EXPECT_EQ(peer_->lines_after("recv keepalive").front(), "\\x00\\x00\\x00\\x00");
    EXPECT_TRUE(peer_->lines_after("recv frame").empty());
    std::string reply;
    EXPECT_EQ(connection->call(0, "still here", reply), "");
}

TEST_F(GroupConnectionTest, SilenceBeyondTheLimitClosesTheConnection) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    timing.silence_limit = 200ms;
    start({}, timing);
    const auto connection = connected();
    ASSERT_TRUE(peer_printed("closed"));
    EXPECT_TRUE(ends(*connection));
    // The connection was closed for the server's silence before the client had sent a keep-alive
    // of its own.
    EXPECT_TRUE(peer_->lines_after("recv keepalive").empty());
}

TEST_F(GroupConnectionTest, ServerKeepAlivesKeepASilentConnectionOpen) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    timing.silence_limit = 300ms;
    start({"--keep-alive-ms", "50"}, timing);
    const auto connection = connected();
    // Three times the silence limit, during which the server's keep-alives are the only traffic.
    std::this_thread::sleep_for(900ms);
    EXPECT_TRUE(connection->is_usable());
}

TEST_F(GroupConnectionTest, ReplyPayloadSizesAtAndBeyondTheLimits) {
    struct Case {
        std::string size;
        bool answered;
        std::size_t reply_size;
    };
    // The size covers the eight bytes of context and sequence, so 524288 bytes carry a reply of
    // 524280 and 8 bytes an empty one. One byte more than 524288 breaks the upper limit, and 7 or
    // 1 cannot hold the two numbers; these close the connection.
    const std::vector<Case> cases = {
        {"524288", true, 524288 - 8}, {"524289", false, 0}, {"8", true, 0}, {"7", false, 0}, {"1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        start({"--reply-size", c.size});
        const auto connection = connected();
        const auto request = std::make_shared<CCorperativeServerRequest>("size");
        ASSERT_TRUE(connection->send_request(0, request, true));
        if (c.answered) {
            EXPECT_EQ(request->wait(5s), "");
            EXPECT_EQ(request->take_reply().size(), c.reply_size);
            EXPECT_TRUE(connection->is_usable());
        } else {
            // The connection closes; the request expires on the watchdog's round before that or
            // stays until the connection goes.
            EXPECT_TRUE(ends(*connection));
            EXPECT_TRUE(peer_printed("closed"));
        }
    }
}

TEST_F(GroupConnectionTest, FramesThatAreNoRepliesAreDropped) {
    start({"--unsolicited"});
    const auto connection = connected();
    std::string reply;
    // Frames that answer no request must neither complete this call nor close the connection, and
    // the second call shows that the matching still works after them.
    EXPECT_EQ(connection->call(0, "first", reply), "");
    EXPECT_EQ(reply, "first");
    EXPECT_EQ(connection->call(0, "second", reply), "");
    EXPECT_EQ(reply, "second");
    EXPECT_TRUE(connection->is_usable());
}

TEST_F(GroupConnectionTest, RepliesOutOfOrderReachTheirOwnCallers) {
    // The peer holds replies back until it has two requests, so both calls must be under way at
    // once. Made one after the other from a single thread, the first would wait for a reply that
    // is held back.
    start({"--hold", "2"});
    const auto connection = connected();
    auto call = [&](std::string body) {
        std::string reply;
        const std::string error = connection->call(0, body, reply);
        return error.empty() ? reply : error;
    };
    auto first = std::async(std::launch::async, call, "one");
    auto second = std::async(std::launch::async, call, "two");
    EXPECT_EQ(first.get(), "one");
    EXPECT_EQ(second.get(), "two");
}

TEST_F(GroupConnectionTest, AReplyWithAnotherContextMatchesNothingAndTheRequestExpires) {
    start({"--wrong-context"});
    const auto connection = connected();
    std::string reply = "untouched";
    // The context has to match as well as the sequence. The caller's string is left alone on
    // failure, and the expired request is removed from the pending ones, so nothing piles up.
    EXPECT_EQ(connection->call(3, "lost", reply), "timeout");
    EXPECT_EQ(reply, "untouched");
    EXPECT_EQ(connection->pending_count(), 0u);
    EXPECT_TRUE(connection->is_usable());
}

TEST_F(GroupConnectionTest, ALateReplyWakesNobody) {
    GROUP_SERVER_TIMING timing = short_group_timing();
    timing.request_wait = 100ms;
    // Longer than the peer's delay of 400 ms, so the request stays registered after its caller has
    // stopped waiting at 100 ms. That wait ends as "no reply", whereas an expired request ends as
    // "timeout".
    timing.request_limit = 10s;
    start({"--delay-ms", "400"}, timing);
    const auto connection = connected();
    const auto late = std::make_shared<CCorperativeServerRequest>("late");
    ASSERT_TRUE(connection->send_request(0, late, true));
    EXPECT_EQ(late->wait(timing.request_wait), "no reply");
    // The next request waits for its own reply; the late one completes only itself.
    const auto next = std::make_shared<CCorperativeServerRequest>("next");
    ASSERT_TRUE(connection->send_request(0, next, true));
    EXPECT_EQ(next->wait(5s), "");
    EXPECT_EQ(next->take_reply(), "next");
    // The late reply went into its own request object, where it can still be fetched although
    // nobody was waiting for it.
    EXPECT_EQ(late->take_reply(), "late");
}

TEST_F(GroupConnectionTest, AStopEndsTheWaitAsCancel) {
    start({"--mute"});
    const auto connection = connected();
    std::stop_source stop;
    std::string reply;
    auto waiting = std::async(std::launch::async, [&] { return connection->call(0, "wait", reply, stop.get_token()); });
    // Makes sure that the request has been sent, so that the stop meets a call that is already
    // waiting for its reply.
    ASSERT_TRUE(peer_printed("recv frame"));
    stop.request_stop();
    EXPECT_EQ(waiting.get(), "cancel");
}

TEST_F(GroupConnectionTest, ARegistryGoesWhileItsConnectionsAreStillHeld) {
    start({"--mute"});
    const auto connection = connected();
    const auto request = std::make_shared<CCorperativeServerRequest>("held");
    ASSERT_TRUE(connection->send_request(0, request, true));
    registry_.reset();
    // The registry does not close connections that others still hold; giving up its own share is
    // not the end of them.
    EXPECT_TRUE(connection->is_usable());
    std::string reply;
    // The empty stop token can never ask for a stop, so the call ends by expiring. Requests
    // therefore still run out on a connection whose registry is gone.
    EXPECT_EQ(connection->call(0, "still", reply, {}), "timeout");
}

}  // namespace
}  // namespace qelt::server

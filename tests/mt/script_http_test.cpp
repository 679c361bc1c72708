/*
 * Drives the script functions http_get, http_post, https_get and https_post against a peer process
 * on this machine and checks both what the script receives and what the peer logs. A test first
 * calls start, which launches the peer with its canned replies and points the HTTP options at the
 * suite's test CA; then call runs one request in the test's own script state. The peer's "recv"
 * and "proxy" lines show which requests reached the server and which the proxy. The HTTP options
 * and the tick source are global to the process, so they are reset after use.
 */
#include "mt/script/script_api.h"
#include "script/script_state.h"
#include "mt/script_fixture.h"

#include "base/tick_source.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qelt::mt {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CPeerProcess;
using testing::api_state;
using testing::run;

// A request as the peer prints it.
std::string printed(std::string text) {
    std::string out;
    // CR and LF become four visible characters each, so a whole request fits on one log line:
    // "a\r\n" turns into a\x0d\x0a.
    for (const char c : text) out += c == '\r' ? "\\x0d" : c == '\n' ? "\\x0a" : std::string(1, c);
    return out;
}

// The online-service peer with a table of raw replies, its proxy, and HTTPS under a test CA.
class ScriptHttpTest : public ::testing::Test {
protected:
    // The CA is made once and shared by the tests of the suite. Its files lie in folder_, which
    // therefore has to live as long as the CA is used.
    static void SetUpTestSuite() {
        folder_ = new qelt::testing::TempDir;
        ca_ = new qelt::testing::TEST_CA(qelt::testing::make_test_ca(folder_->path(), "localhost"));
    }
    static void TearDownTestSuite() {
        delete ca_;
        delete folder_;
    }

    // The certificate switches are added to the test's own. Afterwards port 0 of the peer serves
    // plain HTTP, port 1 is the proxy and port 2 serves HTTPS, so origin, secure and proxy work
    // only once this has run.
    void start(std::vector<std::string> switches) {
        switches.insert(switches.end(), {"--tls-cert", ca_->server_certificate.string(), "--tls-key",
                                         ca_->server_key.string()});
        peer_ = std::make_unique<CPeerProcess>("qelt_online_service_peer", std::move(switches), 3);
        trust(ca_->ca_certificate);
    }
    void trust(const std::filesystem::path& ca_file) {
        // This replaces the whole set of options, so a timeout set earlier is back at 1000ms after
        // each call.
        script::set_script_http_options({1000ms, ca_file, {}});
    }
    // The options belong to no state or fixture, so without this reset the short timeout and the
    // test CA would carry over into later tests.
    void TearDown() override { script::set_script_http_options({5000ms, {}, {}}); }

    std::string origin(std::string_view path, std::string_view host = "127.0.0.1") const {
        return std::string(host) + ":" + std::to_string(peer_->port(0)) + std::string(path);
    }
    std::string secure(std::string_view path, std::string_view host = "localhost") const {
        return std::string(host) + ":" + std::to_string(peer_->port(2)) + std::string(path);
    }
    std::string proxy() const { return "127.0.0.1:" + std::to_string(peer_->port(1)); }

    // What the call gave: "body" for a success, "nil|error" for a failure.
    std::string call(std::string_view function, std::string_view url, std::string_view proxy_argument = "nil") {
        // The URL goes between single quotes in Lua source, so it must hold no quote or backslash.
        // The proxy argument is inserted as source: nil stays nil, and a proxy address needs its
        // own quotes. Comparing with nil keeps an empty body a success, since "" is a value.
        const auto outcome = run(*state_, "local body, error = " + std::string(function) + "('" + std::string(url) +
                                              "', " + std::string(proxy_argument) +
                                              ") if body == nil then return 'nil|' .. tostring(error) end return body");
        if (outcome.failed || outcome.values.size() != 1) return "<failed: " + outcome.error + ">";
        return outcome.values[0].text;
    }

    static qelt::testing::TempDir* folder_;
    static qelt::testing::TEST_CA* ca_;
    std::unique_ptr<CPeerProcess> peer_;
    // GoogleTest builds a new fixture object for each test, so no test sees the script globals of
    // another.
    std::unique_ptr<CScriptState> state_ = api_state();
};

qelt::testing::TempDir* ScriptHttpTest::folder_ = nullptr;
qelt::testing::TEST_CA* ScriptHttpTest::ca_ = nullptr;

TEST_F(ScriptHttpTest, RequestsAreWrittenByteForByte) {
    // The doubled backslashes reach the peer as the text \r\n, which it turns into the real bytes
    // of the reply.
    start({"--case", "/a=HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok"});
    EXPECT_EQ(call("http_get", origin("/a?x=1&y=%20")), "ok");
    EXPECT_EQ(call("http_post", origin("/a?x=1")), "ok");
    // An address without a path is requested as "/", for which the peer has no case and answers
    // 404.
    EXPECT_EQ(call("http_get", origin("")), "nil|Error: 404 Not Found");
    // The peer is another process and its log may lag behind the replies, so the lines are awaited
    // before they are compared.
    ASSERT_TRUE(peer_->wait_for_lines("recv", 3, 5s));
    EXPECT_EQ(peer_->lines_after("recv"),
              (std::vector<std::string>{printed("GET /a?x=1&y=%20 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
                                        printed("POST /a?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
                                        printed("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")}));
}

TEST_F(ScriptHttpTest, RepliesAreReadInEveryForm) {
    struct Case {
        const char* path;
        const char* reply;
        const char* expected;
    };
    // Chunks of 3 and 2 bytes join into "abcde". Without a length the body runs until the
    // connection closes, even with no Connection header to announce it. A status line without a
    // reason phrase is an error although its code is 200, and a redirect is reported, not
    // followed.
    const Case cases[] = {
        {"/length", "HTTP/1.1 200 OK\\r\\nContent-Length: 5\\r\\n\\r\\nhello", "hello"},
        {"/chunked", "HTTP/1.1 200 OK\\r\\nTransfer-Encoding: chunked\\r\\n\\r\\n3\\r\\nabc\\r\\n2\\r\\nde\\r\\n0\\r\\n\\r\\n",
         "abcde"},
        {"/close", "HTTP/1.1 200 OK\\r\\nConnection: close\\r\\n\\r\\nuntil close", "until close"},
        {"/header-only", "HTTP/1.1 200 OK\\r\\n\\r\\nwith the header", "with the header"},
        {"/old", "HTTP/1.0 200 OK\\r\\n\\r\\nold server", "old server"},
        {"/empty", "HTTP/1.1 200 OK\\r\\nContent-Length: 0\\r\\n\\r\\n", ""},
        {"/no-space", "HTTP/1.1 200\\r\\nContent-Length: 2\\r\\n\\r\\nhi", "nil|Error: 200"},
        {"/not-found", "HTTP/1.1 404 Not Found\\r\\nContent-Length: 3\\r\\n\\r\\nno!", "nil|Error: 404 Not Found"},
        {"/redirect", "HTTP/1.1 302 Found\\r\\nLocation: /length\\r\\nContent-Length: 0\\r\\n\\r\\n", "nil|Error: 302 Found"},
    };
    std::vector<std::string> switches;
    for (const Case& c : cases) switches.insert(switches.end(), {"--case", std::string(c.path) + "=" + c.reply});
    start(switches);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(call("http_get", origin(c.path)), c.expected);
    }
}

TEST_F(ScriptHttpTest, BrokenExchangesGiveAnErrorText) {
    start({"--case", "/cut=HTTP/1.1 200 OK\\r\\nContent-Length: 100\\r\\n\\r\\nshort", "--case", "/silent=silent",
           "--case", "/bad-length=HTTP/1.1 200 OK\\r\\nContent-Length: 1x\\r\\n\\r\\nx", "--case",
           "/zeros=HTTP/1.1 200 OK\\r\\nContent-Length: 3\\r\\n\\r\\na\\x00b"});
    // One reply promises 100 bytes and sends 5, one never comes and runs into the timeout, and one
    // has a length that is not a number. The wording of the errors is left open.
    for (const char* path : {"/cut", "/silent", "/bad-length"}) {
        SCOPED_TRACE(path);
        const std::string answer = call("http_get", origin(path));
        EXPECT_TRUE(answer.starts_with("nil|")) << answer;
        EXPECT_GT(answer.size(), 4u);
    }
    EXPECT_EQ(call("http_get", "127.0.0.1:notaport/x").substr(0, 4), "nil|");
    EXPECT_EQ(call("http_get", "https://127.0.0.1/x").substr(0, 4), "nil|");
    // The body is a, a zero byte and b. The length 3 shows that the zero does not cut it short,
    // and run is used directly because the result is an integer.
    EXPECT_EQ(run(*state_, "return #http_get('" + origin("/zeros") + "')").values.at(0).integer, 3);
    // Arguments of the wrong type raise a script error instead of returning nil and a text, so the
    // message is in the outcome.
    EXPECT_NE(run(*state_, "return http_get({})").error.find("bad argument #1"), std::string::npos);
    EXPECT_NE(run(*state_, "return http_get('x', {})").error.find("bad argument #2"), std::string::npos);
}

TEST_F(ScriptHttpTest, HttpsTrustsOnlyItsCaAndTheRightName) {
    start({"--case", "/a=HTTP/1.1 200 OK\\r\\nContent-Length: 6\\r\\n\\r\\nsecret"});
    EXPECT_EQ(call("https_get", secure("/a")), "secret");
    EXPECT_EQ(call("https_post", secure("/a")), "secret");
    ASSERT_TRUE(peer_->wait_for_lines("recv", 2, 5s));
    EXPECT_EQ(peer_->lines_after("recv").at(0), printed("GET /a HTTP/1.1\r\nHost: localhost\r\n\r\n"));

    // The second CA gets its own folder, apart from the files the running peer was started with.
    // It issues for the same name, so the issuer is the one thing that differs.
    std::filesystem::create_directory(*folder_ / "other");
    const auto other = qelt::testing::make_test_ca(*folder_ / "other", "localhost");
    trust(other.ca_certificate);
    EXPECT_EQ(call("https_get", secure("/a")).substr(0, 4), "nil|");
    trust({});
    EXPECT_EQ(call("https_get", secure("/a")).substr(0, 4), "nil|");
    trust(ca_->ca_certificate);
    // The CA is the right one again, but the certificate was made for localhost, so reaching the
    // same server by its IP address must fail on the name.
    EXPECT_EQ(call("https_get", secure("/a", "127.0.0.1")).substr(0, 4), "nil|");
    // Still the two requests from the start: the three refused connections added none.
    EXPECT_EQ(peer_->lines_after("recv").size(), 2u);
}

TEST_F(ScriptHttpTest, ProxiesGetTheAbsoluteAddressOrATunnel) {
    start({"--case", "/a=HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok"});
    const std::string quoted_proxy = "'" + proxy() + "'";
    EXPECT_EQ(call("http_get", origin("/a?q=1"), quoted_proxy), "ok");
    EXPECT_EQ(call("https_get", secure("/a"), quoted_proxy), "ok");
    // An empty proxy string means no proxy, so this request goes straight to the server and adds
    // no third "proxy" line.
    EXPECT_EQ(call("http_get", origin("/a"), "''"), "ok");
    ASSERT_TRUE(peer_->wait_for_lines("proxy", 2, 5s));
    const std::string https_port = std::to_string(peer_->port(2));
    EXPECT_EQ(peer_->lines_after("proxy"),
              (std::vector<std::string>{
                  printed("GET http://127.0.0.1:" + std::to_string(peer_->port(0)) + "/a?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
                  printed("CONNECT localhost:" + https_port + " HTTP/1.1\r\nHost: localhost:" + https_port + "\r\n\r\n")}));
    ASSERT_TRUE(peer_->wait_for_lines("recv", 2, 5s));
    // The plain request through the proxy is logged under "proxy" alone. The first "recv" line is
    // therefore the HTTPS request that came through the tunnel, and it has the ordinary path form
    // and a Host without a port.
    EXPECT_EQ(peer_->lines_after("recv").at(0), printed("GET /a HTTP/1.1\r\nHost: localhost\r\n\r\n"));
}

TEST_F(ScriptHttpTest, AProxyThatRefusesTheTunnelStopsTheRequest) {
    start({"--proxy-status", "407", "--case", "/a=HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok"});
    const std::string answer = call("https_get", secure("/a"), "'" + proxy() + "'");
    EXPECT_TRUE(answer.starts_with("nil|")) << answer;
    EXPECT_NE(answer.find("407"), std::string::npos) << answer;
    // The request must not be sent once the tunnel is refused, neither through the proxy nor
    // directly.
    EXPECT_TRUE(peer_->lines_after("recv").empty());
}

TEST_F(ScriptHttpTest, TimeBlockedInARequestDoesNotCountAgainstTheScript) {
    start({"--case", "/silent=silent"});
    trust(ca_->ca_certificate);
    // The request gives up after 300ms of real time. The clock moves 100 ticks about every 5ms
    // meanwhile, so some 6000 ticks can pass, well beyond the script's limit of 2000. The script
    // survives only if the blocked time is left out.
    script::set_script_http_options({300ms, {}, {}});
    CManualTickSource clock(0);
    set_tick_source(&clock);
    auto state = api_state({16u << 20, UINT64_MAX, 2000});
    std::atomic<bool> done = false;
    std::thread mover([&] {
        while (!done) {
            clock.advance(100);
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto outcome = run(*state, "local body, error = http_get('" + origin("/silent") +
                                         "') local n = 0 for i = 1, 1000 do n = n + i end return error ~= nil, n");
    // The mover uses the clock and must be joined first; then the tick source is reset before the
    // clock goes out of scope. The ASSERT comes after both because it can leave the test early.
    done = true;
    mover.join();
    set_tick_source(nullptr);
    ASSERT_FALSE(outcome.failed) << outcome.error;
    // The sum of 1 to 1000 is 500500, which shows that the script went on working after the
    // request failed.
    EXPECT_EQ(outcome.values.at(1).integer, 500500);
}

}  // namespace
}  // namespace qelt::mt

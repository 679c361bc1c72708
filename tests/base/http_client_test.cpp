/*
 * Runs the HTTP client against real peer processes on the local machine and checks URL splitting,
 * the exact request bytes, replies, deadlines, cancelling and certificate checks. The calls return
 * an error text that is empty on success, and fill an HTTP_REPLY. Each test starts its peer, asks
 * it for the port to use, and where the request itself matters reads back the lines the peer
 * printed.
 */
#include "base/http_client.h"

#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qelt {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CPeerProcess;

HTTP_ENDPOINT local(std::uint16_t port, std::string path, bool tls = false, std::string host = "127.0.0.1") {
    return {tls, std::move(host), port, std::move(path)};
}

TEST(HttpClientTest, UrlsAreSplitIntoTheirParts) {
    struct Case {
        std::string url;
        bool ok;
        HTTP_ENDPOINT endpoint;
    };
    // Without a scheme the URL counts as plain HTTP. A missing port becomes 80, or 443 for https,
    // and a missing path becomes "/". Ports outside 1 to 65535 or with other characters in them
    // are refused, as are an empty host and one with a blank.
    const Case cases[] = {
        {"http://example.test/a/b?c=d", true, {false, "example.test", 80, "/a/b?c=d"}},
        {"https://example.test", true, {true, "example.test", 443, "/"}},
        {"https://example.test:8443/x", true, {true, "example.test", 8443, "/x"}},
        {"config.test:9010", true, {false, "config.test", 9010, "/"}},
        {"config.test", true, {false, "config.test", 80, "/"}},
        {"ftp://example.test", false, {}},
        {"http://:80/", false, {}},
        {"http://host:0/", false, {}},
        {"http://host:65536/", false, {}},
        {"http://host:8x/", false, {}},
        {"http://ho st/", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HTTP_ENDPOINT got;
        EXPECT_EQ(parse_http_url(c.url, got).empty(), c.ok);
        // After a refusal only the error is checked; what the endpoint then holds is left open.
        if (!c.ok) continue;
        EXPECT_EQ(got.tls, c.endpoint.tls);
        EXPECT_EQ(got.host, c.endpoint.host);
        EXPECT_EQ(got.port, c.endpoint.port);
        EXPECT_EQ(got.path, c.endpoint.path);
    }
}

TEST(HttpClientTest, GetReadsStatusAndBodyWhateverTheStatus) {
    // In this peer port(1) answers plain HTTP, and port(2), used further down, answers TLS. The
    // doubled backslash hands the peer the two characters \n, which it sends as a line feed.
    CPeerProcess peer("qelt_account_server", {"--cfg-body", "host:1\\n", "--version-status", "503", "--version-body",
                                              "busy"}, 2);
    HTTP_REPLY reply;
    EXPECT_EQ(http_get(local(peer.port(1), "/qelt_server_cfg.txt"), {2000ms, {}, {}}, reply), "");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "host:1\n");
    // A 503 is still a completed exchange: the error stays empty, and callers have to look at the
    // status themselves.
    EXPECT_EQ(http_get(local(peer.port(1), "/qelt_version.txt"), {2000ms, {}, {}}, reply), "");
    EXPECT_EQ(reply.status, 503u);
    EXPECT_EQ(reply.body, "busy");
    EXPECT_EQ(peer.lines_after("http"), (std::vector<std::string>{"GET /qelt_server_cfg.txt", "GET /qelt_version.txt"}));
}

TEST(HttpClientTest, RequestBytesHaveTheirFieldsInOrderAndALengthOnlyWithABody) {
    CPeerProcess peer("qelt_online_service_peer", {"--case", "/p=HTTP/1.1 201 Created\\r\\nContent-Length: 1\\r\\n\\r\\nx"},
                      2);
    // The map sorts by name, so Authorization goes out first although X-Sign is listed first here.
    const std::map<std::string, std::string> fields = {{"X-Sign", "abc"}, {"Content-Type", "application/json"},
                                                       {"Authorization", "Bearer t"}};
    HTTP_REPLY reply;
    // The é takes two bytes in UTF-8, so the body {"q":"é"} is 10 bytes long, and Content-Length
    // counts bytes, not characters.
    EXPECT_EQ(http_request(local(peer.port(0), "/p?a=1"), "POST", "{\"q\":\"\u00e9\"}", fields, {2000ms, {}, {}}, reply),
              "");
    EXPECT_EQ(reply.status, 201u);
    EXPECT_EQ(reply.status_text, "201 Created");
    EXPECT_EQ(reply.body, "x");
    EXPECT_EQ(http_request(local(peer.port(0), "/p"), "GET", {}, fields, {2000ms, {}, {}}, reply), "");
    // The peer is another process, so its output may lag behind the reply. ASSERT keeps the two
    // indexes below from reaching past the end when a line never comes.
    ASSERT_TRUE(peer.wait_for_lines("recv", 2, 5s));
    const auto received = peer.lines_after("recv");
    EXPECT_EQ(received[0],
              "POST /p?a=1 HTTP/1.1\\x0d\\x0aHost: 127.0.0.1\\x0d\\x0aAuthorization: Bearer t\\x0d\\x0a"
              "Content-Type: application/json\\x0d\\x0aX-Sign: abc\\x0d\\x0aContent-Length: 10\\x0d\\x0a\\x0d\\x0a"
              "{\"q\":\"\\xc3\\xa9\"}");
    EXPECT_EQ(received[1],
              "GET /p HTTP/1.1\\x0d\\x0aHost: 127.0.0.1\\x0d\\x0aAuthorization: Bearer t\\x0d\\x0a"
              "Content-Type: application/json\\x0d\\x0aX-Sign: abc\\x0d\\x0a\\x0d\\x0a");
}

TEST(HttpClientTest, SlowServerRunsIntoTheDeadline) {
    CPeerProcess peer("qelt_account_server", {"--http-delay-ms", "1500"}, 2);
    HTTP_REPLY reply;
    // A value no server sends: finding it again after the call shows that a failed request leaves
    // the status alone.
    reply.status = 7;
    EXPECT_EQ(http_get(local(peer.port(1), "/qelt_version.txt"), {100ms, {}, {}}, reply),
              "网络请求失败（127.0.0.1:" + std::to_string(peer.port(1)) + "）：连接超时");
    EXPECT_EQ(reply.status, 7u);
}

TEST(HttpClientTest, RaisedStopFlagEndsTheRequestLongBeforeItsDeadline) {
    CPeerProcess peer("qelt_account_server", {"--http-delay-ms", "60000"}, 2);
    std::atomic<bool> stop = false;
    HTTP_REPLY reply;
    reply.status = 7;
    std::string error;
    std::thread caller([&] {
        // The hour's deadline cannot run out during the test, so an early return has to come from
        // the stop flag, which is passed by pointer and must outlive the call.
        error = http_get(local(peer.port(1), "/qelt_version.txt"), {1h, {}, {}, &stop}, reply);
    });
    // The server has the request and holds its reply for a minute: only the flag can end it now.
    const bool request_arrived = peer.wait_for_lines("http", 1, 10s);
    stop = true;
    // Joined before the ASSERT, because leaving the test with a joinable std::thread would
    // terminate the whole program. The join also makes it valid to read error and reply here.
    caller.join();
    ASSERT_TRUE(request_arrived);
    EXPECT_EQ(error, "网络请求已取消");
    EXPECT_EQ(reply.status, 7u);
}

TEST(HttpClientTest, RefusedConnectionIsAnError) {
    std::uint16_t port = 0;
    {
        // The peer ends with this scope, which leaves a port number that was just in use but has
        // no listener any more.
        CPeerProcess peer("qelt_account_server", {}, 2);
        port = peer.port(1);
    }
    HTTP_REPLY reply;
    EXPECT_EQ(http_get(local(port, "/"), {1000ms, {}, {}}, reply),
              "网络请求失败（127.0.0.1:" + std::to_string(port) + "）：服务器拒绝连接");
}

TEST(HttpClientTest, HttpsChecksTheCertificateAndTheHostName) {
    qelt::testing::TempDir folder;
    const auto ca = qelt::testing::make_test_ca(folder.path(), "localhost");
    std::filesystem::create_directory(folder / "other");
    // A second CA in a folder of its own. It is valid in itself but did not sign the peer's
    // certificate.
    const auto other = qelt::testing::make_test_ca(folder / "other", "elsewhere.test");
    CPeerProcess peer("qelt_account_server",
                      {"--version-body", "20990101\\n", "--tls-cert", ca.server_certificate.string(), "--tls-key",
                       ca.server_key.string()},
                      3);
    struct Case {
        const char* name;
        std::string host;
        std::filesystem::path ca_file;
        bool ok;
    };
    const Case cases[] = {
        {"trusted CA and matching name", "localhost", ca.ca_certificate, true},
        {"CA not trusted", "localhost", {}, false},
        {"another CA", "localhost", other.ca_certificate, false},
        {"name does not match the certificate", "127.0.0.1", ca.ca_certificate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP_REPLY reply;
        const std::string error = http_get(local(peer.port(2), "/qelt_version.txt", true, c.host), {2000ms, c.ca_file, {}}, reply);
        EXPECT_EQ(error, c.ok ? "" : "网络请求失败（" + c.host + ":" + std::to_string(peer.port(2)) + "）：服务器的证书未通过验证");
        if (c.ok) {
            EXPECT_EQ(reply.body, "20990101\n");
        }
    }
}

}  // namespace
}  // namespace qelt

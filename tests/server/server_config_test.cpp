/*
 * Checks how the account server's address and the latest program version are obtained: first the
 * parsing of reply bodies as plain strings and the choice of the host to ask, then whole fetches
 * over HTTP and HTTPS. The fetch tests start a qelt_account_server process whose switches set its
 * replies, and turn one of its ports into a CONFIG_HOST. They look at the result and at the output
 * argument, because a failed fetch has to leave the output as it was. For addresses an empty error
 * string means success.
 */
#include "server/server_config.h"

#include "server/account_build_settings.h"

#include "base/settings_store.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

namespace qelt::server {
namespace {

using namespace std::chrono_literals;
using qelt::testing::CPeerProcess;

TEST(ServerConfigTest, BodyGivesAPlainHostAndAPortInRange) {
    struct Case {
        std::string body;
        bool ok;
        std::string host;
        std::uint16_t port;
    };
    // A body without a port gets 9002, and the accepted ports run from 1 to 59999. White space
    // around the text is dropped, but inside it spoils the whole body: "host:80 extra" fails
    // although 80 alone would pass.
    const Case cases[] = {
        {"accounts.example.test:9010\n", true, "accounts.example.test", 9010},
        {"accounts.example.test", true, "accounts.example.test", 9002},
        {"  accounts.example.test\r\n", true, "accounts.example.test", 9002},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"host:59999", true, "host", 59999},
        {"host:0", false, "", 0},
        {"host:60000", false, "", 0},
        {"host:abc", false, "", 0},
        {"host:", false, "", 0},
        {"host:-5", false, "", 0},
        {"host:99999999999", false, "", 0},
        {"host:80 extra", false, "", 0},
        {"", false, "", 0},
        {"\r\n", false, "", 0},
        {"<html>Not Found</html>", false, "", 0},
        {"evil.test/path", false, "", 0},
        {"two\nlines", false, "", 0},
        {"-host", false, "", 0},
        {"a..b", false, "", 0},
        {"host:1:2", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // No case expects the host "previous", so a rejected body that still wrote to the address
        // would be noticed.
        ACCOUNT_SERVER_ADDRESS address{"previous", 9002};
        const std::string error = parse_server_config(c.body, address);
        EXPECT_EQ(error.empty(), c.ok) << error;
        EXPECT_EQ(address.host, c.ok ? c.host : "previous");
        EXPECT_EQ(address.port, c.ok ? c.port : 9002);
    }
}

TEST(ServerConfigTest, VersionBodiesAreReadAsHexadecimal) {
    struct Case {
        std::string body;
        std::optional<std::uint32_t> version;
    };
    // Unlike the address, a version may be followed by other text after a space: "20250502 rest"
    // gives 0x20250502. Nine digits are refused, as they would not fit into 32 bits.
    const Case cases[] = {
        {"20250601\n", 0x20250601}, {"0x2025ABCD", 0x2025ABCD}, {" 1a", 0x1A},      {"zz", std::nullopt},
        {"", std::nullopt},         {"123456789", std::nullopt}, {"20250502 rest", 0x20250502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(parse_latest_version(c.body), c.version);
    }
}

TEST(ServerConfigTest, HostComesFromTheSettingsOrTheBuild) {
    qelt::testing::TestHome home;
    CSettingsStore settings;
    // Has to come before the set_value calls, because the built-in host shows only while
    // config_host is unset.
    EXPECT_EQ(config_host_of(settings).address, default_config_host);
    settings.set_value("config_host", "127.0.0.1:8080");
    settings.set_value("ca_file", "/tmp/ca.pem");
    const CONFIG_HOST host = config_host_of(settings);
    EXPECT_EQ(host.address, "127.0.0.1:8080");
    EXPECT_EQ(host.ca_file, "/tmp/ca.pem");
}

CONFIG_HOST host_of(const CPeerProcess& peer, std::size_t port_index = 1, std::string scheme = "") {
    return {scheme + (scheme == "https://" ? "localhost:" : "127.0.0.1:") + std::to_string(peer.port(port_index)), {},
            2000ms};
}

TEST(ServerConfigTest, FetchTakesOnlyA200Reply) {
    struct Case {
        std::vector<std::string> switches;
        bool ok;
    };
    const Case cases[] = {
        {{"--cfg-body", "accounts.test:9010\\n"}, true},
        {{"--cfg-body", "accounts.test:9010\\n", "--cfg-status", "404"}, false},
        {{"--cfg-body", "accounts.test:9010\\n", "--cfg-status", "500"}, false},
        {{"--cfg-body", ""}, false},
        {{"--cfg-body", "accounts.test:9010", "--http-delay-ms", "1500"}, false},
    };
    for (const Case& c : cases) {
        // The first two switches are alike in several cases, so the third one, where present,
        // names the case better.
        SCOPED_TRACE(c.switches.size() > 2 ? c.switches[2] : c.switches[1]);
        CPeerProcess peer("qelt_account_server", c.switches, 2);
        CONFIG_HOST host = host_of(peer);
        // Shorter than the 1500 ms delay of the last case, which therefore fails by running out of
        // time.
        host.deadline = 300ms;
        ACCOUNT_SERVER_ADDRESS address;
        EXPECT_EQ(fetch_server_config(host, address).empty(), c.ok);
        EXPECT_EQ(address.host, c.ok ? "accounts.test" : "");
        EXPECT_EQ(address.port, c.ok ? 9010 : 9002);
    }
    // Nothing listening: the default address stays.
    ACCOUNT_SERVER_ADDRESS address;
    std::uint16_t port = 0;
    {
        // The block ends the peer's life before the fetch, and just its port number is kept.
        CPeerProcess gone("qelt_account_server", {}, 2);
        port = gone.port(1);
    }
    EXPECT_NE(fetch_server_config({"127.0.0.1:" + std::to_string(port), {}, 1000ms}, address), "");
    EXPECT_EQ(address.port, 9002);
}

TEST(ServerConfigTest, LocalServerNamesItself) {
    CPeerProcess peer("qelt_account_server", {"--local", "--account", "me:pw"}, 2);
    ACCOUNT_SERVER_ADDRESS address;
    EXPECT_EQ(fetch_server_config(host_of(peer), address), "");
    EXPECT_EQ(address.host, "127.0.0.1");
    // The request goes to port 1, but the address in the reply names port 0, where accounts are
    // served.
    EXPECT_EQ(address.port, peer.port(0));
}

TEST(ServerConfigTest, VersionFetchLeavesTheOutputAloneOnFailure) {
    struct Case {
        std::vector<std::string> switches;
        std::optional<std::uint32_t> version;
    };
    const Case cases[] = {
        {{"--version-body", "20260101\\n"}, 0x20260101},
        {{"--version-body", "no digits"}, std::nullopt},
        {{"--version-body", "20260101", "--version-status", "404"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches[1]);
        CPeerProcess peer("qelt_account_server", c.switches, 2);
        // No case has 77 as its version, so it survives only if a failed fetch does not write to
        // the output.
        std::uint32_t version = 77;
        EXPECT_EQ(fetch_latest_version(host_of(peer), version), c.version.has_value());
        EXPECT_EQ(version, c.version.value_or(77));
    }
}

TEST(ServerConfigTest, HttpsAddressIsFetchedWithCertificateChecks) {
    qelt::testing::TempDir folder;
    const auto ca = qelt::testing::make_test_ca(folder.path(), "localhost");
    CPeerProcess peer("qelt_account_server", {"--cfg-body", "accounts.test:9443", "--tls-cert",
                                              ca.server_certificate.string(), "--tls-key", ca.server_key.string()},
                      3);
    CONFIG_HOST host = host_of(peer, 2, "https://");
    ACCOUNT_SERVER_ADDRESS address;
    EXPECT_NE(fetch_server_config(host, address), "");  // the test CA is not trusted yet
    // Peer and address stay the same between the two fetches, so the CA file alone turns the
    // failure into success.
    host.ca_file = ca.ca_certificate;
    EXPECT_EQ(fetch_server_config(host, address), "");
    EXPECT_EQ(address.port, 9443);
}

}  // namespace
}  // namespace qelt::server

/*
 * Finds the account server and the latest program version by reading two small text files from a
 * configuration host over HTTP. The host comes from the settings or a built-in default, and both
 * fetches go through one helper that accepts only status 200. The server file holds a host name
 * with an optional port, which is checked before the caller's address is changed. The parsers work
 * on plain text and can be used without a connection.
 */
#include "server/server_config.h"

#include "server/account_build_settings.h"
#include "server/account_protocol.h"

#include "base/http_client.h"
#include "base/settings_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace qelt::server {

namespace {

constexpr unsigned max_account_port = 59999;

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A plain host name or IPv4 address: dot-separated labels of letters, digits and inner hyphens.
bool is_plain_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    for (;;) {
        // Without a further dot the label runs to the end. For "a." the second label starts at 2,
        // the end of the text, and is empty, so a trailing dot is refused.
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        // The cast is needed because isalnum is undefined for negative char values.
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        if (end == host.size()) return true;
        start = end + 1;
    }
}

// Fetches a file of the configuration host; empty on success with the body of a 200 reply.
std::string fetch_file(const CONFIG_HOST& host, std::string_view path, std::string& body) {
    HTTP_ENDPOINT endpoint;
    if (std::string error = parse_http_url(host.address, endpoint); !error.empty()) return error;
    endpoint.path = path;
    HTTP_REPLY reply;
    if (std::string error = http_get(endpoint, {host.deadline, host.ca_file, {}}, reply); !error.empty()) return error;
    if (reply.status != 200) return "配置服务器返回了错误状态 " + std::to_string(reply.status) + "。";
    body = std::move(reply.body);
    return {};
}

}  // namespace

CONFIG_HOST config_host_of(const CSettingsStore& settings) {
    CONFIG_HOST host;
    host.address = settings.get_value(config_host_setting).value_or(std::string(default_config_host));
    // value_or covers only a missing setting; one stored as an empty string needs this second
    // step.
    if (host.address.empty()) host.address = default_config_host;
    host.ca_file = settings.get_value(ca_file_setting).value_or(std::string());
    return host;
}

std::string parse_server_config(std::string_view body, ACCOUNT_SERVER_ADDRESS& address) {
    const std::string_view text = trimmed(body);
    if (text.empty()) return "服务器配置为空。";
    const auto colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (!is_plain_host_name(host)) return "服务器配置中的主机名不正确。";
    // A text without a colon keeps the port already in address, so the caller must set a default
    // first.
    std::uint16_t port = address.port;
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Parsing stops at the first non-digit, so the end test refuses "80x"; "60000" is refused
        // as above the limit.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 1 ||
            value > max_account_port)
            return "服务器配置中的端口不正确。";
        port = static_cast<std::uint16_t>(value);
    }
    // Written only after both parts have passed, so a failed parse leaves the address unchanged.
    address.host = host;
    address.port = port;
    return {};
}

std::string fetch_server_config(const CONFIG_HOST& host, ACCOUNT_SERVER_ADDRESS& address) {
    std::string body;
    if (std::string error = fetch_file(host, "/qelt_server_cfg.txt", body); !error.empty()) return error;
    return parse_server_config(body, address);
}

std::optional<std::uint32_t> parse_latest_version(std::string_view body) {
    return parse_unsigned_prefix(body, 16);
}

// Drops the reason for a failure; version then keeps its old value.
bool fetch_latest_version(const CONFIG_HOST& host, std::uint32_t& version) {
    std::string body;
    if (!fetch_file(host, "/qelt_version.txt", body).empty()) return false;
    const auto latest = parse_latest_version(body);
    if (!latest) return false;
    version = *latest;
    return true;
}

}  // namespace qelt::server

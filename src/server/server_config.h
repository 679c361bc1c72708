#pragma once
// Where the account server is and which version is the latest: two small files on the
// configuration host, "/qelt_server_cfg.txt" and "/qelt_version.txt", each fetched with one GET.

#include "server/account_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {
class CSettingsStore;
}

namespace qelt::server {

// Settings: the configuration host ("host", "host:port", or an http:// or https:// address
// without a path) and a CA file trusted for it beside the system store.
inline constexpr std::string_view config_host_setting = "config_host";
inline constexpr std::string_view ca_file_setting = "ca_file";

struct CONFIG_HOST {
    std::string address;  // as the setting holds it
    std::filesystem::path ca_file;
    std::chrono::milliseconds deadline{10000};  // of each step of a fetch
};

// The configuration host of the settings, the build's default when none is set.
CONFIG_HOST config_host_of(const CSettingsStore& settings);

// Reads the body of the configuration file: a host name, optionally ":" and a port from 1 to
// 59999, with white space around it. Empty on success and `address` set; else why the body
// cannot be used, and `address` is left as it was.
std::string parse_server_config(std::string_view body, ACCOUNT_SERVER_ADDRESS& address);

// Fetches and reads the configuration file. Only a reply of status 200 counts. Empty on success;
// else why, with `address` left as it was (the previous or default address).
std::string fetch_server_config(const CONFIG_HOST& host, ACCOUNT_SERVER_ADDRESS& address);

// The latest published version: the body's leading hexadecimal number, as strtoul reads it.
std::optional<std::uint32_t> parse_latest_version(std::string_view body);
// Fetches it; false after any failure (also a status other than 200), with `version` untouched.
bool fetch_latest_version(const CONFIG_HOST& host, std::uint32_t& version);

}  // namespace qelt::server

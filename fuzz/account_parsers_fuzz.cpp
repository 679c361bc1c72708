// The readers of what the account server and the configuration host send: challenge and
// numbers, the server list, server information, the configuration body, the version body and
// the address of the configuration host.
#include "server/account_commands.h"
#include "server/account_protocol.h"
#include "server/server_config.h"

#include "base/http_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qelt::server::parse_unsigned_prefix(text, 16);
    qelt::server::parse_unsigned_prefix(text, 10);
    qelt::server::parse_latest_version(text);

    for (const std::string& name : qelt::server::parse_server_list(text))
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos) std::abort();
    const auto info = qelt::server::parse_server_info(text);
    if (info.token.find(' ') != std::string::npos || info.address.find(' ') != std::string::npos) std::abort();

    qelt::server::ACCOUNT_SERVER_ADDRESS address{"previous", 9002};
    if (qelt::server::parse_server_config(text, address).empty()) {
        if (address.host.empty() || address.host.find_first_of(":/ \r\n") != std::string::npos) std::abort();
        if (address.port < 1 || address.port > 59999) std::abort();
    } else if (address.host != "previous" || address.port != 9002) {
        std::abort();
    }

    qelt::HTTP_ENDPOINT endpoint;
    if (qelt::parse_http_url(text, endpoint).empty() && (endpoint.host.empty() || endpoint.port == 0)) std::abort();

    const std::string line = qelt::server::replace_blanks(text);
    for (char c : line)
        if (static_cast<unsigned char>(c) <= 0x20) std::abort();
    return 0;
}

#pragma once
// The stand-in account server for the client tests, with one account, and a client for it with
// time limits short enough for tests.

#include "server/account_client.h"
#include "server/account_build_settings.h"
#include "server/account_protocol.h"

#include "testing/peer_process.h"

#include <memory>
#include <string>
#include <vector>

namespace qelt::server {

inline constexpr const char* peer_account = "alice";
inline constexpr const char* peer_password = "secret123";

// Starts the account server with the account alice and the given switches.
inline std::unique_ptr<qelt::testing::CPeerProcess> start_account_peer(std::vector<std::string> switches = {}) {
    switches.insert(switches.begin(), {"--account", std::string(peer_account) + ":" + peer_password});
    return std::make_unique<qelt::testing::CPeerProcess>("qelt_account_server", std::move(switches), 2);
}

inline ACCOUNT_TIMEOUTS short_timeouts() { return {300, 300}; }

// The sign-in answer as the client makes it.
inline std::string answer_for(std::string_view password, std::string_view challenge_line) {
    const auto challenge = parse_unsigned_prefix(challenge_line, 16);
    if (!challenge) throw std::runtime_error("challenge");
    return sign_in_answer_line(password, *challenge, account_key_mask_low, account_key_mask_high);
}

}  // namespace qelt::server

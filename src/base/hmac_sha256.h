#pragma once
// HMAC-SHA256 of a message, for signed tokens.

#include <string>
#include <string_view>

namespace qelt {

// The 32 raw bytes of the message's HMAC-SHA256 under the key; empty when it cannot be computed.
std::string hmac_sha256(std::string_view key, std::string_view message);

}  // namespace qelt

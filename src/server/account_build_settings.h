#pragma once
// Values shared with the account server, fixed when the program is built (see the server
// folder's CMakeLists.txt); the test peer is built with the same ones.

#include <cstdint>
#include <string_view>

namespace qelt::server {

// The two constants that the sign-in key combines with the server's challenge.
inline constexpr std::uint32_t account_key_mask_low = QELT_ACCOUNT_KEY_MASK_LOW;
inline constexpr std::uint32_t account_key_mask_high = QELT_ACCOUNT_KEY_MASK_HIGH;

// The web host that serves the account server's address and the latest version number, unless
// the setting "config_host" names another.
inline constexpr std::string_view default_config_host = QELT_CONFIG_HOST;

}  // namespace qelt::server

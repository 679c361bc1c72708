#pragma once
// Protection of a secret (a stored password, provider keys) for the current user, so that it can
// rest in a settings file without being readable by anyone else or on another account.
//
// A protected blob is AES-256-GCM under a random 32-byte key of this user, kept in
// <config folder>/secret.key (see platform/folders.h). protect_secret creates the key on first use
// (mode 0600, owned by the user); the key is written nowhere else. A key file of the wrong size,
// owner or mode is refused and left as it is, because replacing it would make every blob protected
// with it unreadable. A blob that was changed, cut short, or protected with another key does not open.
// Both functions return an error text, empty on success; the out value is changed only on success.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform {

std::string protect_secret(std::string_view plain, std::vector<std::uint8_t>& blob);
std::string unprotect_secret(std::span<const std::uint8_t> blob, std::string& plain);

}  // namespace qelt::platform

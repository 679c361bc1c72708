#pragma once
// Protection of a secret (a stored password, provider keys) for the current user, so that it can
// rest in a settings file without being readable by anyone else or on another account.
//
// A protected blob is AES-256-GCM under a random 32-byte key of this user, kept in
// <config folder>/secret.key (see platform/folders.h). protect_secret creates the key on first use
// (mode 0600, owned by the user); the key is written nowhere else. A key file that others may
// read, or of the wrong size, opens nothing; protect_secret replaces it with a fresh key (what it
// protected is lost, and the user signs in again). A key file that is not a plain file of this user
// is refused and left alone. A blob that was changed, cut short, or protected with another key
// does not open.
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

#pragma once
// Which engine parameters hold secrets (keys, passwords) that are stored protected, never shown
// and edited blind: those the engine's definition lists under "secret", or, when it lists none,
// those whose name says so.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The member of an engine's definition that lists its secret parameters by name.
inline constexpr std::string_view secret_parameters_member = "secret";

// A name holding "key", "secret", "token" or "password" in any case.
bool is_secret_parameter_name(std::string_view name);
// `declared`: the names the engine lists as secrets, none when it lists nothing (an empty list
// declares that no parameter is a secret).
bool is_secret_parameter(std::string_view name, const std::optional<std::vector<std::string>>& declared);

}  // namespace qelt

/*
 * Decides whether an engine parameter is a secret; a declared list, even an empty one, fully
 * replaces the guess by name.
 */
#include "base/secret_parameters.h"

#include <algorithm>
#include <cctype>

namespace qelt {

bool is_secret_parameter_name(std::string_view name) {
    std::string lower(name);
    // `std::tolower` needs an unsigned char value, since negative ones are undefined. "API_Key"
    // becomes "api_key" and matches "key".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view word : {"key", "secret", "token", "password"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

bool is_secret_parameter(std::string_view name, const std::optional<std::vector<std::string>>& declared) {
    if (!declared)
        return is_secret_parameter_name(name);
    return std::find(declared->begin(), declared->end(), name) != declared->end();
}

}  // namespace qelt

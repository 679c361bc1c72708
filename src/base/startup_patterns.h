#pragma once
// Patterns and name sets read by prompt templates, the group-server address check and the
// JSON reader.

#include "textcore/regex_text.h"

#include <boost/regex.hpp>

#include <set>
#include <string>
#include <string_view>

namespace qelt {

// {{name}}: group 1 is everything between the double braces.
const boost::regex& template_tag_pattern();
// {{!name}}, {{?name}}, {{/name}}: group 1 includes the leading control character.
const boost::regex& template_control_tag_pattern();
// The nine variables that templates may name.
const std::set<std::string, std::less<>>& builtin_template_variables();

// A lower-case host name or dotted address with an optional decimal port.
const TEXT_REGEX& server_address_pattern();
// Whether the whole (already trimmed) address matches server_address_pattern.
bool matches_server_address(std::u16string_view address);

// Decimal digits at 0-9, then the upper- and lower-case hexadecimal letters.
inline constexpr std::string_view json_hex_digits = "0123456789ABCDEFabcdef";

}  // namespace qelt

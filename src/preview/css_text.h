#pragma once
// Document text inside the preview pages' CSS: a quoted CSS string that stays one string in a
// style element and in a style attribute of either quote.

#include <string>
#include <string_view>

namespace qelt {

// The text between double quotes; quotes, backslash, '<', '>', '&' and control bytes become CSS
// hexadecimal escapes ("\22 "), so that neither the string nor the markup around it can be closed.
std::string css_string(std::string_view text);

}  // namespace qelt

#pragma once
// Literal text inside the regular expressions that search memories.

#include <string>
#include <string_view>

namespace qelt {

// The UTF-16 form of the text with each of $ ( ) * + . ? [ \ ] ^ { | } preceded by a backslash,
// so that the expression matches the text literally.
std::u16string escape_regex_text(std::string_view text);

}  // namespace qelt

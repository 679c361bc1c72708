#pragma once
// Regular-expression replacements of "查找和替换": the match that a hit stands for, found again in
// its record's text, and the replacement built from it with a format string.

#include <cstddef>
#include <string>
#include <string_view>

#include "textcore/regex_text.h"

namespace qelt {

// Looks for the non-empty match that starts at the offset among the matches a regex iterator gives
// over the whole text (empty matches never count) and sets found to it, or clears it
// (found.empty()) when none starts there. Returns the message when the engine gives up on the
// text, found then cleared, else empty. found points into text.
std::string find_match_at(const TEXT_REGEX& regex, std::u16string_view text, std::size_t offset, TEXT_MATCH& found);

// The replacement of a match of text under the replacement patterns of the ECMAScript replace:
// "$$" a dollar sign, "$&" the match, "$`" the text before it, "$'" the text after it, "$n" and
// "$nn" a numbered group (empty when it took no part); anything else stands for itself.
std::u16string format_ecmascript_replacement(std::u16string_view text, const TEXT_MATCH& match,
                                             std::u16string_view format);

}  // namespace qelt

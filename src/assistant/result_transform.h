#pragma once
// How a language-model command turns an answer into a translation: its match pattern picks the
// part of the answer that is the translation, and its replacement rewrites that part.

#include <string>
#include <string_view>

namespace qelt {

// The answer unchanged when the pattern is empty. Otherwise the first match of the pattern
// (ECMAScript, over UTF-16) anywhere in the answer: the replacement formatted against it ("$&",
// "$1".."$99", "$`", "$'", "$$"), or the matched text itself when the replacement is empty. Empty
// when the pattern does not compile, does not match, or is given up on by the engine.
std::string apply_result_transform(std::string_view match_pattern, std::string_view replacement, std::string_view answer);

}  // namespace qelt

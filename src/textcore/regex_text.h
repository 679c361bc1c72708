#pragma once
// Regular expressions over outside text (memory records, sentences, typed settings): literal text
// inside them, their compilation and their searches, none of which throws.

#include <functional>
#include <string>
#include <string_view>

#include <boost/regex/icu.hpp>

namespace qelt {

// The UTF-16 form of the text with each of $ ( ) * + . ? [ \ ] ^ { | } preceded by a backslash,
// so that the expression matches the text literally. UTF-8 that cannot be converted becomes
// U+FFFD.
std::u16string escape_regex_text(std::string_view text);
std::u16string escape_regex_text(std::u16string_view text);

// ECMAScript grammar, case-sensitive, over UTF-16 text; character classes and word boundaries
// follow Unicode, so words of every script are words. The engine bounds the work of one search:
// a pattern that would backtrack without end on a text is given up with an error instead.
using TEXT_REGEX = boost::u32regex;
using TEXT_MATCH = boost::match_results<const char16_t*>;

inline constexpr const char* REGEX_COMPILE_ERROR = "搜索表达式无法编译。";
inline constexpr const char* REGEX_SEARCH_ERROR = "搜索表达式过于复杂，无法在记录中完成搜索。";

// Compiles the pattern into regex, matching letters of any case when ignore_case is set; the
// message of a pattern the engine refuses, else empty. regex is left unchanged on failure.
std::string compile_text_regex(std::u16string_view pattern, TEXT_REGEX& regex, bool ignore_case = false);

// Calls visit for each non-empty match in text, in the order a regex iterator gives them: after a
// match the next search goes on at its end with the character before it in view, and an empty
// match is followed by a search that may not match empty at the same place. Returns the message
// when the engine gives up on the text (the matches visited before stay visited), else empty.
std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit);

// Searches text as a text of its own (its first unit is the beginning for ^ and \b) and sets found
// to the first match, or clears it (found.empty()) when there is none. Returns the message when
// the engine gives up on the text, found then cleared, else empty.
std::string find_first_text_match(const TEXT_REGEX& regex, std::u16string_view text, TEXT_MATCH& found);

// Whether the whole text matches; a text the engine gives up on does not.
bool matches_whole_text(const TEXT_REGEX& regex, std::u16string_view text);

}  // namespace qelt

#pragma once
// What the user searches for in "查找和替换": a condition on the source text and one on the
// target text, their options, a remark and the replacement; the stored part goes into the search
// history, the compiled part into the search.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textcore/regex_text.h"

namespace qelt {

// Option bits of SEARCH_PARAMETER::flags; other bits are kept as they are.
inline constexpr std::uint16_t SEARCH_REGEX = 0x0001;        // both patterns are regular expressions
inline constexpr std::uint16_t SEARCH_IGNORE_CASE = 0x0002;
inline constexpr std::uint16_t SEARCH_WHOLE_WORD = 0x0004;   // plain patterns only
inline constexpr std::uint16_t SEARCH_REPLACE_FORMAT = 0x0100;  // the replacement is a regex format

// Regular-expression syntax numbers: ECMAScript, and ECMAScript without regard to case.
inline constexpr std::uint32_t SEARCH_SYNTAX_ECMASCRIPT = 1;
inline constexpr std::uint32_t SEARCH_SYNTAX_ECMASCRIPT_ICASE = 0x101;

struct SEARCH_PARAMETER {
    std::uint16_t flags = 0;
    std::u16string source_pattern;
    std::u16string target_pattern;
    std::u16string note;
    std::u16string replacement;

    bool operator==(const SEARCH_PARAMETER&) const = default;
};

// Whether the history would hold the two as one entry: everything but the remark is equal.
bool is_same_search_entry(const SEARCH_PARAMETER& a, const SEARCH_PARAMETER& b);

// The parameter a search runs with. Set the flags first, then the patterns.
struct COMPILED_SEARCH_PARAMETER : SEARCH_PARAMETER {
    std::optional<TEXT_REGEX> source_expression;  // only for a non-empty regular-expression pattern
    std::optional<TEXT_REGEX> target_expression;
    std::uint32_t source_syntax = 0;
    std::uint32_t target_syntax = 0;
    // The pattern is empty, or its expression matches the empty text.
    bool source_matches_everything = false;
    bool target_matches_everything = false;

    // Store the pattern and, in regular-expression mode, compile it; false when it does not
    // compile (the text stays stored, without an expression).
    bool set_source_pattern(std::u16string_view pattern);
    bool set_target_pattern(std::u16string_view pattern);
};

}  // namespace qelt

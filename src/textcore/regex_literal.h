#pragma once
// What every match of a regular expression must contain, read from its pattern, so that a search
// can pass over text that holds no match without running the engine over it.

#include <string>
#include <string_view>

namespace qelt {

struct REGEX_LITERAL {
    // Characters that every match takes one after another, as the pattern writes them (case is
    // the caller's concern); empty when the pattern has none or is not read with certainty.
    std::u16string text;
    // Whether each item of the pattern before the text takes one character or none (a character,
    // a set, ".", a class escape, any of them repeated; assertions), so that a match starts inside
    // the run of characters before the text that those items can take.
    bool lead_is_characters = false;
    // Those items as one alternation, "(?:[0-9]|x)"; empty when there are none or when
    // lead_is_characters is false.
    std::u16string lead_pattern;
};

// Reads a pattern that compiled (ECMAScript grammar). Only a text outside every group, repeat and
// alternative counts; any construct this reader does not know for certain (other escapes, named or
// special groups, inline options, quoting, a top-level "|") leaves the text empty.
REGEX_LITERAL find_regex_literal(std::u16string_view pattern);

}  // namespace qelt

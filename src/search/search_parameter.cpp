/*
 * Stores a search pattern and, in regular-expression mode, compiles it, with one shared routine
 * serving the source and the target side. The flags are read while a pattern is being set, so
 * changing them afterwards does not recompile anything.
 */
#include "search/search_parameter.h"

namespace qelt {
namespace {

bool compile_side(std::uint16_t flags, std::u16string_view pattern, std::u16string& stored,
                  std::optional<TEXT_REGEX>& expression, std::uint32_t& syntax, bool& matches_everything) {
    // The old expression goes first, so neither a plain pattern nor a failed compilation leaves
    // one behind that belongs to an earlier pattern.
    expression.reset();
    stored.assign(pattern);
    matches_everything = pattern.empty();
    if (pattern.empty() || (flags & SEARCH_REGEX) == 0) return true;
    const bool ignore_case = (flags & SEARCH_IGNORE_CASE) != 0;
    syntax = ignore_case ? SEARCH_SYNTAX_ECMASCRIPT_ICASE : SEARCH_SYNTAX_ECMASCRIPT;
    TEXT_REGEX compiled;
    if (!compile_text_regex(pattern, compiled, ignore_case).empty()) return false;
    // Tried on an empty text: "a*" matches there and sets matches_everything, while "a+" does not.
    TEXT_MATCH found;
    // An expression that finds the empty text also stands for records whose side is empty.
    matches_everything = find_first_text_match(compiled, u"", found).empty() && !found.empty();
    expression = std::move(compiled);
    return true;
}

}  // namespace

bool is_same_search_entry(const SEARCH_PARAMETER& a, const SEARCH_PARAMETER& b) {
    return a.flags == b.flags && a.source_pattern == b.source_pattern && a.target_pattern == b.target_pattern &&
           a.replacement == b.replacement;
}

bool COMPILED_SEARCH_PARAMETER::set_source_pattern(std::u16string_view pattern) {
    return compile_side(flags, pattern, source_pattern, source_expression, source_syntax, source_matches_everything);
}

bool COMPILED_SEARCH_PARAMETER::set_target_pattern(std::u16string_view pattern) {
    return compile_side(flags, pattern, target_pattern, target_expression, target_syntax, target_matches_everything);
}

}  // namespace qelt

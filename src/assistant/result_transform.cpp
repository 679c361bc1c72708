/*
 * Cuts the translation out of a model's answer with a regular expression and optionally rewrites
 * it. The answer and pattern are converted to UTF-16, the first match is found, and
 * format_replacement expands the replacement against it, using group_reference for numbered
 * groups.
 */
#include "assistant/result_transform.h"

#include "textcore/regex_text.h"
#include "textcore/utf8.h"

#include <cstddef>

namespace qelt {

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The group reference at `at` (just after a '$'): the group number and how many digits it takes;
// 0 digits when no group of the match is named there. Two digits are read when they name an
// existing group, else one, as the ECMAScript replace does.
std::pair<std::size_t, std::size_t> group_reference(std::u16string_view format, std::size_t at, std::size_t groups) {
    if (at >= format.size() || !is_digit(format[at]))
        return {0, 0};
    const std::size_t one = format[at] - u'0';
    if (at + 1 < format.size() && is_digit(format[at + 1])) {
        const std::size_t two = one * 10 + (format[at + 1] - u'0');
        // The count includes the whole match as group 0, so three groups give a count of 4. Then
        // "$12" fails here and becomes group 1 followed by a plain "2", while "$01" is group 1
        // with both digits used.
        if (two >= 1 && two < groups)
            return {two, 2};
    }
    if (one >= 1 && one < groups)
        return {one, 1};
    return {0, 0};
}

std::u16string format_replacement(const TEXT_MATCH& match, std::u16string_view format) {
    std::u16string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // A dollar sign at the very end has nothing to refer to and stays as text.
        if (c != u'$' || i + 1 >= format.size()) {
            result.push_back(c);
            continue;
        }
        const char16_t next = format[i + 1];
        if (next == u'$') {
            result.push_back(u'$');
            ++i;
        } else if (next == u'&') {
            result.append(match[0].first, match[0].second);
            ++i;
        } else if (next == u'`') {
            result.append(match.prefix().first, match.prefix().second);
            ++i;
        } else if (next == u'\'') {
            result.append(match.suffix().first, match.suffix().second);
            ++i;
        } else if (const auto [group, digits] = group_reference(format, i + 1, match.size()); digits > 0) {
            // A group that took no part in the match adds nothing, but its digits are still
            // consumed.
            if (match[group].matched)
                result.append(match[group].first, match[group].second);
            i += digits;
        } else {
            // Only the dollar sign is written; the next character gets its own turn in the loop,
            // so "$0" comes out unchanged.
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace

std::string apply_result_transform(std::string_view match_pattern, std::string_view replacement, std::string_view answer) {
    if (match_pattern.empty())
        return std::string(answer);
    TEXT_REGEX regex;
    if (!compile_text_regex(utf8_to_wide_replacing(match_pattern), regex).empty())
        return {};
    // The match refers into this string, so it has to stay alive until the result is built.
    const std::u16string text = utf8_to_wide_replacing(answer);
    TEXT_MATCH match;
    if (!find_first_text_match(regex, text, match).empty() || match.empty())
        return {};
    if (replacement.empty())
        return wide_to_utf8_replacing(std::u16string_view(match[0].first, match[0].second - match[0].first));
    return wide_to_utf8_replacing(format_replacement(match, utf8_to_wide_replacing(replacement)));
}

}  // namespace qelt

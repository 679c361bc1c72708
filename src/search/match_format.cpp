#include "search/match_format.h"

namespace qelt {

std::string find_match_at(const TEXT_REGEX& regex, std::u16string_view text, std::size_t offset, TEXT_MATCH& found) {
    found = TEXT_MATCH();
    bool have = false;
    // The walk must visit the same matches as the search that made the hit, so it goes through
    // every match from the start of the text; the first that starts at the offset is the hit's.
    std::string error = for_each_text_match(regex, text, [&](const TEXT_MATCH& match) {
        if (have || static_cast<std::size_t>(match[0].first - text.data()) != offset) return;
        found = match;
        have = true;
    });
    if (!error.empty()) found = TEXT_MATCH();
    return error;
}

namespace {

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The group that "$" followed by the units at `at` names, and how many digits name it; 0 digits
// when they name no group, so the dollar sign stands for itself. Two digits name a group only
// when it exists; otherwise the first digit alone may.
std::size_t group_reference(std::u16string_view format, std::size_t at, std::size_t group_count,
                            std::size_t& group) {
    if (at >= format.size() || !is_digit(format[at])) return 0;
    const std::size_t first = static_cast<std::size_t>(format[at] - u'0');
    if (at + 1 < format.size() && is_digit(format[at + 1])) {
        const std::size_t both = first * 10 + static_cast<std::size_t>(format[at + 1] - u'0');
        if (both >= 1 && both <= group_count) {
            group = both;
            return 2;
        }
    }
    if (first >= 1 && first <= group_count) {
        group = first;
        return 1;
    }
    return 0;
}

}  // namespace

std::u16string format_ecmascript_replacement(std::u16string_view text, const TEXT_MATCH& match,
                                             std::u16string_view format) {
    const std::size_t start = static_cast<std::size_t>(match[0].first - text.data());
    const std::size_t end = static_cast<std::size_t>(match[0].second - text.data());
    const std::size_t group_count = match.size() - 1;
    std::u16string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t unit = format[i];
        if (unit != u'$' || i + 1 == format.size()) {
            result.push_back(unit);
            continue;
        }
        const char16_t next = format[i + 1];
        if (next == u'$') {
            result.push_back(u'$');
        } else if (next == u'&') {
            result.append(text.substr(start, end - start));
        } else if (next == u'`') {
            result.append(text.substr(0, start));
        } else if (next == u'\'') {
            result.append(text.substr(end));
        } else {
            std::size_t group = 0;
            const std::size_t digits = group_reference(format, i + 1, group_count, group);
            if (digits == 0) {
                result.push_back(unit);
                continue;
            }
            if (match[group].matched) result.append(match[group].first, match[group].second);
            i += digits;
            continue;
        }
        ++i;
    }
    return result;
}

}  // namespace qelt

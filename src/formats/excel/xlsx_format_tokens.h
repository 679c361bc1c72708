#pragma once
// Token classes shared by the parser and the renderers of number-format codes.

#include <algorithm>
#include <string_view>

namespace qelt::format_tokens {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool equals_ignoring_case(std::string_view text, std::string_view lower_literal) {
    return text.size() == lower_literal.size() &&
           std::equal(text.begin(), text.end(), lower_literal.begin(), [](char a, char b) { return lower(a) == b; });
}

inline bool starts_ignoring_case(std::string_view text, std::string_view lower_literal) {
    return text.size() >= lower_literal.size() && equals_ignoring_case(text.substr(0, lower_literal.size()), lower_literal);
}

inline bool is_placeholder(std::string_view token) {
    return token.size() == 1 && (token[0] == '#' || token[0] == '0' || token[0] == '?');
}

inline bool is_general_word(std::string_view token) { return equals_ignoring_case(token, "general"); }

inline bool is_am_pm(std::string_view token) {
    return equals_ignoring_case(token, "am/pm") || equals_ignoring_case(token, "a/p");
}

// "[h]", "[mm]", "[SS]": whole hours, minutes or seconds of a duration.
inline bool is_elapsed_bracket(std::string_view token) {
    if (token.size() < 3 || token.front() != '[' || token.back() != ']')
        return false;
    const char letter = lower(token[1]);
    if (letter != 'h' && letter != 'm' && letter != 's')
        return false;
    return std::all_of(token.begin() + 1, token.end() - 1, [&](char c) { return lower(c) == letter; });
}

inline bool starts_with_letter(std::string_view token, char lower_letter) {
    return !token.empty() && lower(token[0]) == lower_letter;
}

// A run of d, h, m, s or y, an AM/PM marker or an elapsed bracket.
inline bool is_date_code(std::string_view token) {
    return starts_with_letter(token, 'd') || starts_with_letter(token, 'h') || starts_with_letter(token, 'm') ||
           starts_with_letter(token, 's') || starts_with_letter(token, 'y') || is_am_pm(token) ||
           is_elapsed_bracket(token);
}

}  // namespace qelt::format_tokens

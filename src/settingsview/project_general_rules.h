#pragma once
// What the general page of the project settings does with its fields, apart from the page: the
// minimum match rate typed as a percentage, the five option boxes over the project's option bits,
// the custom language lists, and the bits the sheet hands back to the project view.

#include "project/project_file.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

inline constexpr int min_match_percent = 50;
inline constexpr int max_match_percent = 100;

// The whole percentage nearest the rate with "%" after it: 0.5 gives "50%".
std::u16string format_match_rate(double rate);
// The rate a typed text asks for: the number at its start as strtol reads it after trimming
// (so "75%" and "75.9" read 75), clamped to 50..100 and divided by 100. None when the text has no
// number or one beyond 32 bits: the field then shows the stored rate again.
std::optional<double> parse_match_rate(std::u16string_view text);

// The option boxes of the page in their order, with the bit each shows. The last two show
// "filling on" and "conversion on" while their bits say "off", so they are inverted.
inline constexpr std::size_t option_box_count = 5;
inline constexpr std::array<PROJECT_OPTIONS, option_box_count> option_box_bits = {
    PROJECT_AUTO_REPLACE_SIMILAR, PROJECT_CAPITALIZE_TRANSLATION, PROJECT_USE_REFERENCE_CODES,
    PROJECT_NO_TRAILING_SPACE, PROJECT_NO_HALF_WIDTH_CONVERSION};
inline constexpr PROJECT_OPTIONS inverted_option_bits = PROJECT_NO_TRAILING_SPACE | PROJECT_NO_HALF_WIDTH_CONVERSION;

bool is_option_box_checked(PROJECT_OPTIONS options, std::size_t box);
// The options with the page's five bits taken from the boxes and every other bit kept.
PROJECT_OPTIONS options_from_boxes(PROJECT_OPTIONS options, const std::array<bool, option_box_count>& checked);

// Row 0 of a custom language list is "默认语言"; row i + 1 is row i of the language table.
inline constexpr const char* default_language_label = "默认语言";
// The row showing a stored code: the first table row with exactly that code, else row 0.
int custom_language_row(std::string_view code);
// Sets the code from a chosen row (row 0, or none, empties it); true when the code changed.
bool apply_custom_language_row(int row, std::string& code);

// What each page of the project settings reported when the sheet closed.
struct PROJECT_PAGE_CHANGES {
    bool general = false;
    bool reference_projects = false;
    bool term_bases = false;
    bool memories = false;
    bool group = false;
};
// Bit 0: the term-lookup dictionaries changed; bit 1: the memories did. A reference project
// takes part in both lookups, so its page gives both.
inline constexpr unsigned PROJECT_TERMS_CHANGED = 1;
inline constexpr unsigned PROJECT_MEMORIES_CHANGED = 2;
unsigned project_settings_result(const PROJECT_PAGE_CHANGES& changes);
// The list pages mark the project themselves; the general and group pages leave it to the sheet.
bool sheet_marks_project_modified(const PROJECT_PAGE_CHANGES& changes);

// The group server address typed on the group page, after trimming: empty (the account server's
// address is used), or a lower-case host name or dotted address with an optional port 1-65535.
bool is_valid_server_address(std::string_view address);

}  // namespace qelt

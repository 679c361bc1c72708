/*
 * Converts between what the settings controls show and what the project stores, and sums up the
 * pages' changes. The conversions come in pairs that must agree: format_match_rate with
 * parse_match_rate, is_option_box_checked with options_from_boxes, and custom_language_row with
 * apply_custom_language_row. A change to one side needs the same change in its partner.
 */
#include "settingsview/project_general_rules.h"

#include "base/language_names.h"
#include "base/settings_store.h"
#include "project/text_file.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <cmath>

namespace qelt {

std::u16string format_match_rate(double rate) {
    const long percent = std::lround(rate * 100);
    return utf8_view_to_wide(std::to_string(percent) + "%");
}

std::optional<double> parse_match_rate(std::u16string_view text) {
    const std::optional<std::int32_t> number = parse_leading_int32(wide_to_utf8(trim_spaces_w(text)));
    if (!number)
        return std::nullopt;
    // The clamp works on whole percents before scaling: "120" gives 100 and then 1.0, "30" gives
    // 50 and then 0.5.
    return std::clamp<std::int32_t>(*number, min_match_percent, max_match_percent) * 0.01;
}

bool is_option_box_checked(PROJECT_OPTIONS options, std::size_t box) {
    const PROJECT_OPTIONS bit = option_box_bits.at(box);
    const bool set = (options & bit) != 0;
    // With PROJECT_NO_TRAILING_SPACE set, box 3 shows unchecked; options_from_boxes turns the
    // unchecked box back into the set bit.
    return (bit & inverted_option_bits) ? !set : set;
}

PROJECT_OPTIONS options_from_boxes(PROJECT_OPTIONS options, const std::array<bool, option_box_count>& checked) {
    for (std::size_t box = 0; box < option_box_count; ++box) {
        const PROJECT_OPTIONS bit = option_box_bits[box];
        const bool set = (bit & inverted_option_bits) ? !checked[box] : checked[box];
        options = set ? (options | bit) : (options & ~bit);
    }
    return options;
}

int custom_language_row(std::string_view code) {
    if (code.empty())
        return 0;
    const auto& table = language_name_table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code)
            return static_cast<int>(i) + 1;
    return 0;
}

bool apply_custom_language_row(int row, std::string& code) {
    const auto& table = language_name_table();
    // wxNOT_FOUND is -1, so a list without a selection falls through with row 0 to the clearing
    // below. Row may equal table.size(), since 1 is taken off for the index.
    if (row > 0 && static_cast<std::size_t>(row) <= table.size()) {
        const std::string_view chosen = table[static_cast<std::size_t>(row) - 1].code;
        if (code == chosen)
            return false;
        code = chosen;
        return true;
    }
    if (code.empty())
        return false;
    code.clear();
    return true;
}

unsigned project_settings_result(const PROJECT_PAGE_CHANGES& changes) {
    unsigned result = 0;
    // Reference projects alone give 3, term bases alone give 1.
    if (changes.term_bases || changes.reference_projects)
        result |= PROJECT_TERMS_CHANGED;
    if (changes.memories || changes.reference_projects)
        result |= PROJECT_MEMORIES_CHANGED;
    return result;
}

bool sheet_marks_project_modified(const PROJECT_PAGE_CHANGES& changes) { return changes.general || changes.group; }

bool is_valid_server_address(std::string_view address) {
    if (address.empty())
        return true;
    // host and port only receive the parts; the caller learns just whether the split worked.
    std::string host;
    std::uint16_t port = 0;
    return split_server_address(address, host, port);
}

}  // namespace qelt

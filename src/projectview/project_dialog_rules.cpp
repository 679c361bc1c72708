/*
 * Turns two language rows into a project's start argument and a list position into its status
 * text.
 */
#include "projectview/project_dialog_rules.h"

#include <string>


namespace qelt {

std::optional<std::string> new_project_argument(int source_row, int target_row, std::string_view& message) {
    const auto in_table = [](int row) { return row >= 0 && row < static_cast<int>(PROJECT_LANGUAGE_TABLE.size()); };
    // Cleared first, so a row outside the table (such as -1 for no selection) is refused with an
    // empty message; only equal rows set one.
    message = {};
    if (!in_table(source_row) || !in_table(target_row)) return std::nullopt;
    if (source_row == target_row) {
        message = SAME_LANGUAGES_MESSAGE;
        return std::nullopt;
    }
    // Writes language codes, not rows: rows 3 and 2 give "src=3&tar=4".
    return "src=" + std::to_string(PROJECT_LANGUAGE_TABLE[source_row].language) +
           "&tar=" + std::to_string(PROJECT_LANGUAGE_TABLE[target_row].language);
}

std::string record_count_status(std::optional<std::size_t> current_row, std::size_t rows) {
    if (!current_row) return "记录数: " + std::to_string(rows);
    return "记录数: " + std::to_string(*current_row + 1) + "/" + std::to_string(rows);
}

}  // namespace qelt

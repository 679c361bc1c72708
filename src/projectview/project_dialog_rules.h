#pragma once
// What the project dialogs accept, without their windows: the languages a project may be made for,
// and the status text of a list with its current row.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

inline constexpr std::string_view SAME_LANGUAGES_MESSAGE = "原文和译文的语言相同。";

// The languages of the settings dialog's two lists, in list order.
struct PROJECT_LANGUAGE_ROW {
    std::string_view name;
    std::uint16_t language;
};
inline constexpr std::array<PROJECT_LANGUAGE_ROW, 8> PROJECT_LANGUAGE_TABLE = {{
    {"简体中文", 1}, {"英语", 2}, {"日语", 4}, {"俄语", 3}, {"西班牙语", 6}, {"法语", 7}, {"韩语", 5}, {"德语", 8},
}};
// The rows selected when the dialog opens: 英语 → 简体中文.
inline constexpr int DEFAULT_SOURCE_ROW = 1;
inline constexpr int DEFAULT_TARGET_ROW = 0;

// The start argument of a new project for two list rows ("src=2&tar=1"); none, with the message
// to show, when the rows are equal or out of the table.
std::optional<std::string> new_project_argument(int source_row, int target_row, std::string_view& message);

// "记录数: n" without a current row, "记录数: r/n" with the 1-based current row.
std::string record_count_status(std::optional<std::size_t> current_row, std::size_t rows);

}  // namespace qelt

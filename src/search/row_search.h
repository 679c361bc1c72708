#pragma once
// The find of the project window's views: from the current row, the next row (down or up, with
// or without wrapping around) whose text matches the pattern. Each view says what a row's text is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/task_runner.h"
#include "textcore/regex_text.h"

namespace qelt {

// Option bits of the find; the field bits are for the views' row texts.
inline constexpr std::uint32_t FIND_REGEX = 0x1;
inline constexpr std::uint32_t FIND_WHOLE_WORD = 0x2;
inline constexpr std::uint32_t FIND_MATCH_CASE = 0x4;
inline constexpr std::uint32_t FIND_WRAP_AROUND = 0x8;
inline constexpr std::uint32_t FIND_DOWN = 0x10;
inline constexpr std::uint32_t FIND_UP = 0x20;
inline constexpr std::uint32_t FIND_IN_SOURCE = 0x100;
inline constexpr std::uint32_t FIND_IN_TARGET = 0x200;
inline constexpr std::uint32_t FIND_IN_NOTE = 0x400;

// What a view's find says when no row matches.
inline constexpr const char* CONTENT_NOT_FOUND = "找不到指定的内容。";

// The text of a row for the field bits of the flags; false when the row has none (it is skipped).
using ROW_TEXT = std::function<bool(std::string& text, std::uint32_t flags, int row)>;

// A match: its row and where it stands in the row's text, in UTF-16 units.
struct ROW_MATCH {
    int row = -1;
    std::size_t position = 0;
    std::size_t length = 0;
    bool operator==(const ROW_MATCH&) const = default;
};

// How many rows a find walks between two looks at its step.
inline constexpr std::size_t FIND_STEP_ROWS = 4096;

// Searches the rows after `from` (before it, upwards) and, with wrap around, the rest up to and
// including `from`. The expression is used in regular-expression mode; the search stops at a row
// on which it gives up, with no match and the engine's message in engine_error (when given), so
// that "not found" is never said of rows that were not searched. The step, when given, is told
// the rows walked out of all the search would walk, before each FIND_STEP_ROWS of them; when it
// answers false the search ends unfound.
std::optional<ROW_MATCH> search_rows(std::uint32_t flags, std::u16string_view pattern,
                                     const std::optional<TEXT_REGEX>& expression, int from, int count,
                                     const ROW_TEXT& text, std::string* engine_error = nullptr,
                                     const READ_STEP& step = {});

// How the find dialog's pattern is searched: plain text is passed as typed (the search folds case
// itself); a regular expression is compiled to match letters of any case unless FIND_MATCH_CASE
// is set. False when the expression does not compile.
bool compile_find_pattern(std::uint32_t flags, std::u16string_view pattern, std::optional<TEXT_REGEX>& expression);

}  // namespace qelt

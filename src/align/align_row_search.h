#pragma once
// The find command over the alignment grid: each row offers the text of the field the find's
// flags name first (source, else target, else note), and the walk starts from the current row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "align/align_grid_rows.h"
#include "search/row_search.h"

namespace qelt {

// The record's text that the flags search; false when they name no field.
bool align_row_text(const CSentenceRecord& record, std::uint32_t flags, std::string& text);

// The next matching row from the current one (row 0 when there is none). At a row the expression
// engine gives up on, the walk stops with no match and the engine's message in engine_error.
std::optional<ROW_MATCH> search_align_rows(const CAlignGridRows& rows, std::uint32_t flags, std::u16string_view pattern,
                                           const std::optional<TEXT_REGEX>& expression, int current_row,
                                           std::string* engine_error = nullptr);

}  // namespace qelt

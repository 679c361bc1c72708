#pragma once
// Rows that show the entries of a vector through an index (row r shows entry index[r]), as the
// project window's memory and dictionary pages do: taking rows out as their entries go, and the
// find over the shown rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/row_search.h"
#include "textcore/regex_text.h"

namespace qelt {

// Takes the rows out of the index and lowers every remaining index by the number of deleted
// indexes below it; returns the deleted indexes, ascending.
std::vector<std::size_t> remove_index_rows(std::vector<std::size_t>& index, std::vector<std::size_t> rows);

// The columns that the find's field bits choose: source, target, note.
struct FIND_COLUMNS {
    std::uint32_t source;
    std::uint32_t target;
    std::uint32_t note;
};
// The text of an entry's column.
using ENTRY_TEXT = std::function<std::string(std::size_t entry, std::uint32_t column)>;

// The project window's find over the rows from `from`; the error text is set when the
// expression engine gave up on a row.
std::optional<ROW_MATCH> find_index_row(const std::vector<std::size_t>& index, FIND_COLUMNS columns,
                                        std::uint32_t flags, std::u16string_view pattern,
                                        const std::optional<TEXT_REGEX>& expression, int from,
                                        const ENTRY_TEXT& entry_text, std::string& error);

}  // namespace qelt

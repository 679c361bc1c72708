#pragma once
// Rows that show the entries of a vector through an index (row r shows entry index[r]), as the
// project window's memory and dictionary pages do: taking rows out as their entries go, and the
// find over the shown rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/row_search.h"
#include "textcore/regex_text.h"

namespace qelt {

// The entry each row shows. Four bytes a row, since a page over a million-record memory keeps
// its index for as long as it is open; memory and dictionary files count their records in 32
// bits, so every entry a saved file can hold has an id.
using ROW_ENTRY = std::uint32_t;
using ROW_INDEX = std::vector<ROW_ENTRY>;
inline constexpr std::size_t MAX_INDEXED_ENTRIES = std::numeric_limits<ROW_ENTRY>::max();

// How many of `count` entries an index can show: the first MAX_INDEXED_ENTRIES. Only a memory
// built in one session from imports could hold more, and no file could store it.
std::size_t indexed_entry_count(std::size_t count);
// Rows 0..n-1 over the first indexed_entry_count(count) entries; the fill keeps the index's
// storage, whose pages a page's index of a million rows would otherwise fault in again.
ROW_INDEX rows_in_entry_order(std::size_t count);
void fill_entry_order(ROW_INDEX& rows, std::size_t count);

// Takes the rows out of the index and lowers every remaining index by the number of deleted
// indexes below it; returns the deleted indexes, ascending.
std::vector<std::size_t> remove_index_rows(ROW_INDEX& index, std::vector<std::size_t> rows);

// The columns that the find's field bits choose: source, target, note.
struct FIND_COLUMNS {
    std::uint32_t source;
    std::uint32_t target;
    std::uint32_t note;
};
// The text of an entry's column.
using ENTRY_TEXT = std::function<std::string(std::size_t entry, std::uint32_t column)>;

// The project window's find over the rows from `from`; the error text is set when the
// expression engine gave up on a row. The step follows the walk and can end it, as search_rows'
// does.
std::optional<ROW_MATCH> find_index_row(const ROW_INDEX& index, FIND_COLUMNS columns, std::uint32_t flags,
                                        std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                        int from, const ENTRY_TEXT& entry_text, std::string& error,
                                        const READ_STEP& step = {});

}  // namespace qelt

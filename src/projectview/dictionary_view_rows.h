#pragma once
// The rules of the "项目词典" page without its window: what a row's cells show, how an edit of a
// cell changes an entry (a new source moves it to its sorted place), how the rows follow entries
// that moved, were added or deleted, and the three sort orders, terms always first. Rows are
// positions in the dictionary's entry vector.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectview/row_index.h"
#include "search/row_search.h"
#include "textcore/regex_text.h"

namespace qelt {

class CDynamicDictionaryDatabase;
struct DYNAMIC_DICTIONARY_RECORD;

enum DICTIONARY_VIEW_COLUMN : std::uint32_t {
    DICTIONARY_COLUMN_NUMBER = 1,
    DICTIONARY_COLUMN_SOURCE = 2,
    DICTIONARY_COLUMN_PART_OF_SPEECH = 3,
    DICTIONARY_COLUMN_TRANSLATION = 4,
    DICTIONARY_COLUMN_NOTE = 5,
};

inline constexpr const char* DICTIONARY_SOURCE_EMPTY = "原文为空。";
inline constexpr const char* DICTIONARY_TRANSLATION_EMPTY = "译文为空。";
inline constexpr const char* DICTIONARY_BAD_PART_OF_SPEECH = "不正确的词性代码。";

// The code of a typed part of speech: 0 for an empty text, else the abbreviation as typed or with
// "." appended; none when neither is known.
std::optional<std::uint16_t> typed_part_of_speech(std::string_view text);

// What a cell of an entry shows (the source rebuilt from its word ids, the abbreviation of the
// part of speech); empty for an entry out of range.
std::string dictionary_cell_text(const CDynamicDictionaryDatabase& dictionary, std::size_t entry, std::uint32_t column);

// Stores a typed cell (trimmed) into the entry shown by the row. A new source re-inserts the
// entry at its sorted place and renumbers the rows, so that every row keeps showing its entry.
// Returns the refusal text, empty when accepted; `changed` tells whether the entry changed (the
// dictionary is then marked modified).
std::string edit_dictionary_cell(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index, std::size_t row,
                                 std::uint32_t column, std::string_view text, bool& changed);

// The rows after the entry at `from` moved to `to`: the indexes between them shift by one and
// the rows that showed `from` show `to`.
void renumber_moved_entry(ROW_INDEX& index, std::size_t from, std::size_t to);

// Adds an entry at its sorted place and appends its row; returns the entry's index.
std::size_t insert_dictionary_row(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index,
                                  const DYNAMIC_DICTIONARY_RECORD& entry);

// Deletes the entries of the rows in one pass that keeps the order of the others and takes the
// rows out of the index; returns the number of entries deleted.
std::size_t delete_dictionary_rows(CDynamicDictionaryDatabase& dictionary, ROW_INDEX& index,
                                   std::vector<std::size_t> rows);

// Sets or clears the term mark of the rows' entries; true when any entry changed.
bool mark_dictionary_rows(CDynamicDictionaryDatabase& dictionary, const ROW_INDEX& index,
                          const std::vector<std::size_t>& rows, bool term);

// The index sorted by a column (source, part of speech or translation): terms before plain words,
// then the column, then the others (see the view).
ROW_INDEX sorted_dictionary_rows(const CDynamicDictionaryDatabase& dictionary, ROW_INDEX index,
                                 std::uint32_t column);

// The project window's find over the rows from `from`: source, translation and note by the field
// bits of the flags. The error text is set when the expression engine gave up on a row.
std::optional<ROW_MATCH> find_dictionary_row(const CDynamicDictionaryDatabase& dictionary,
                                             const ROW_INDEX& index, std::uint32_t flags,
                                             std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                             int from, std::string& error);

// Empties the word table and drops every entry.
void clear_dictionary(CDynamicDictionaryDatabase& dictionary);

}  // namespace qelt

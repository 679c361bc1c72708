#pragma once
// What the history pane of "查找和替换" does to the search lists while a dialog is open: it works on
// copies of the four lists of SEARCH_HISTORY, taken when the dialog opens and handed back when it
// closes, and marks in the store which lists changed.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "search/search_history.h"

namespace qelt {

// Tabs of the history pane.
inline constexpr int SEARCH_TAB_HISTORY = 0;   // "历史记录"
inline constexpr int SEARCH_TAB_FREQUENT = 1;  // "常用记录"

// A history list keeps this many entries besides the newest.
inline constexpr std::size_t SEARCH_HISTORY_LIMIT = 100;

// The list shown for a tab and a replace mode (the state of "替换原文").
std::size_t shown_search_list(int tab, bool source_mode);

// Columns of the parameter grid.
inline constexpr int SEARCH_COLUMN_NUMBER = 1;       // "序号"
inline constexpr int SEARCH_COLUMN_SOURCE = 2;       // "原文"
inline constexpr int SEARCH_COLUMN_TARGET = 3;       // "译文"
inline constexpr int SEARCH_COLUMN_REPLACEMENT = 4;  // "替换"
inline constexpr int SEARCH_COLUMN_NOTE = 5;         // "备注", the one editable column
// The text of a cell of the row that shows the entry.
std::u16string search_parameter_cell(const SEARCH_PARAMETER& entry, std::size_t row, int column);

class CSearchHistoryLists {
public:
    explicit CSearchHistoryLists(SEARCH_HISTORY& store) : store_(store) {}

    // Copies the store's lists in, or hands the copies back, under the store's lock.
    void copy_in();
    void copy_out();

    const SEARCH_PARAMETER_LIST& list(std::size_t index) const { return lists_.at(index); }

    // A search ran: its parameter goes to the front of the history of the mode, unless the front
    // entry is the same; the oldest entry beyond the limit goes. Whether the list changed.
    bool add_to_history(const SEARCH_PARAMETER& parameter, bool source_mode);
    // "设为常用记录" in a history list: the entry is appended to the frequent records of the same
    // mode, unless it is their last entry already. Whether the frequent list changed.
    bool add_to_frequent(std::size_t history_list, const SEARCH_PARAMETER& entry);
    // "删除记录" and "清除记录"; false when the list did not change.
    bool delete_entry(std::size_t index, std::size_t position);
    bool clear_list(std::size_t index);
    // A note typed into the grid, stored without the blanks around it; whether it changed.
    bool set_note(std::size_t index, std::size_t position, std::u16string_view note);

private:
    void mark_changed(std::size_t index) { store_.changed[index] = true; }

    SEARCH_HISTORY& store_;
    std::array<SEARCH_PARAMETER_LIST, SEARCH_LIST_COUNT> lists_;
};

}  // namespace qelt

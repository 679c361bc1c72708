/*
 * Edits private copies of the search lists and decides which edits count as a change. The copies
 * are empty until copy_in fills them, and edits reach the store's lists only through copy_out. The
 * changed marks go straight into the store at the time of the edit, and an edit that returns false
 * sets none.
 */
#include "search/search_history_lists.h"

#include <mutex>

#include "project/text_file.h"

namespace qelt {

std::size_t shown_search_list(int tab, bool source_mode) {
    // The tab picks the pair and the mode the list within it: the frequent tab in target mode
    // gives 2 * 1 + 1 = 3, SEARCH_TARGET_FREQUENT. A tab other than the history tab counts as
    // frequent.
    return 2 * static_cast<std::size_t>(tab != SEARCH_TAB_HISTORY) + static_cast<std::size_t>(!source_mode);
}

std::u16string search_parameter_cell(const SEARCH_PARAMETER& entry, std::size_t row, int column) {
    switch (column) {
    case SEARCH_COLUMN_NUMBER: {
        const std::string number = std::to_string(row + 1);
        return std::u16string(number.begin(), number.end());
    }
    case SEARCH_COLUMN_SOURCE: return entry.source_pattern;
    case SEARCH_COLUMN_TARGET: return entry.target_pattern;
    case SEARCH_COLUMN_REPLACEMENT: return entry.replacement;
    case SEARCH_COLUMN_NOTE: return entry.note;
    default: return {};
    }
}

void CSearchHistoryLists::copy_in() {
    const std::lock_guard lock(store_.lock);
    lists_ = store_.lists;
}

void CSearchHistoryLists::copy_out() {
    const std::lock_guard lock(store_.lock);
    store_.lists = lists_;
}

bool CSearchHistoryLists::add_to_history(const SEARCH_PARAMETER& parameter, bool source_mode) {
    const std::size_t index = shown_search_list(SEARCH_TAB_HISTORY, source_mode);
    SEARCH_PARAMETER_LIST& list = lists_[index];
    // Only the front entry is compared, so searching A, B, A stores A twice. The note is not
    // compared, so a repeated search keeps the note already there.
    if (!list.empty() && is_same_search_entry(list.front(), parameter)) return false;
    // A list of 101 entries drops its last one and is back at 101 after the insertion.
    if (list.size() > SEARCH_HISTORY_LIMIT) list.pop_back();
    list.insert(list.begin(), parameter);
    mark_changed(index);
    return true;
}

bool CSearchHistoryLists::add_to_frequent(std::size_t history_list, const SEARCH_PARAMETER& entry) {
    if (history_list != SEARCH_SOURCE_HISTORY && history_list != SEARCH_TARGET_HISTORY) return false;
    const std::size_t index = history_list + 2;
    SEARCH_PARAMETER_LIST& list = lists_[index];
    if (!list.empty() && is_same_search_entry(list.back(), entry)) return false;
    list.push_back(entry);
    mark_changed(index);
    return true;
}

bool CSearchHistoryLists::delete_entry(std::size_t index, std::size_t position) {
    SEARCH_PARAMETER_LIST& list = lists_.at(index);
    if (position >= list.size()) return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    mark_changed(index);
    return true;
}

bool CSearchHistoryLists::clear_list(std::size_t index) {
    SEARCH_PARAMETER_LIST& list = lists_.at(index);
    if (list.empty()) return false;
    list.clear();
    mark_changed(index);
    return true;
}

bool CSearchHistoryLists::set_note(std::size_t index, std::size_t position, std::u16string_view note) {
    SEARCH_PARAMETER_LIST& list = lists_.at(index);
    if (position >= list.size()) return false;
    const std::u16string_view trimmed = trim_spaces_w(note);
    // Compared after trimming, so adding only blanks around a note is no change.
    if (list[position].note == trimmed) return false;
    list[position].note.assign(trimmed);
    mark_changed(index);
    return true;
}

}  // namespace qelt

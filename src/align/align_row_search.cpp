/*
 * Connects the alignment grid to the general row search by supplying a callback that fetches the
 * text of one row at a time.
 */
#include "align/align_row_search.h"

namespace qelt {

// When it returns false, `text` keeps its former contents, so the result must be checked first.
bool align_row_text(const CSentenceRecord& record, std::uint32_t flags, std::string& text) {
    if ((flags & FIND_IN_SOURCE) != 0)
        text = record.source;
    else if ((flags & FIND_IN_TARGET) != 0)
        text = record.target;
    else if ((flags & FIND_IN_NOTE) != 0)
        text = record.note;
    else
        return false;
    return true;
}

std::optional<ROW_MATCH> search_align_rows(const CAlignGridRows& rows, std::uint32_t flags, std::u16string_view pattern,
                                           const std::optional<TEXT_REGEX>& expression, int current_row,
                                           std::string* engine_error) {
    const int from = current_row < 0 ? 0 : current_row;
    return search_rows(flags, pattern, expression, from, static_cast<int>(rows.count()),
                       [&rows](std::string& text, std::uint32_t row_flags, int row) {
                           // A row without a record reports false, just as flags that name no
                           // field do.
                           const CSentenceRecord* record = rows.record(static_cast<std::size_t>(row));
                           return record && align_row_text(*record, row_flags, text);
                       },
                       engine_error);
}

}  // namespace qelt

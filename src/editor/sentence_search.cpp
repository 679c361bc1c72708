/*
 * Runs one find over the records of the view's document and opens the record that matches. The
 * editors are closed first, then the fields are handed row by row to the shared row search through
 * a callback. An engine error takes precedence over the result of the search.
 */
#include "editor/sentence_search.h"

#include <algorithm>

#include <wx/utils.h>

#include "editor/sentence_editor_view.h"
#include "project/data_file.h"
#include "search/row_search.h"

namespace qelt {

std::string search_content(CSentenceEditorView& view, std::uint32_t flags, std::u16string_view pattern,
                           const std::optional<TEXT_REGEX>& expression) {
    if (!view.end_edit())
        return {};
    const CDataFile* file = view.data_file();
    // Without a document the count is 0, which leaves no row for the callback to read through the
    // null pointer.
    const int count = file != nullptr ? static_cast<int>(file->records.size()) : 0;
    const auto row_text = [file](std::string& text, std::uint32_t fields, int row) {
        const CTranslationRecord& record = file->records[static_cast<std::size_t>(row)];
        // One field per call: with the source and target bits both set, the source is returned.
        if ((fields & FIND_IN_SOURCE) != 0)
            text = record.source;
        else if ((fields & FIND_IN_TARGET) != 0)
            text = record.target;
        else if ((fields & FIND_IN_NOTE) != 0)
            text = record.note;
        else
            return false;
        return true;
    };
    std::optional<ROW_MATCH> found;
    std::string engine_error;
    {
        const wxBusyCursor busy;
        found = search_rows(flags, pattern, expression, std::max(view.current_record_index(), 0), count, row_text,
                            &engine_error);
    }
    if (!engine_error.empty())
        return engine_error;
    if (!found)
        return CONTENT_NOT_FOUND;
    view.select_and_edit(found->row);
    return {};
}

}  // namespace qelt

#pragma once
// The "项目记忆库" page of the project window: every record of the project's own memory as an
// editable row with its number, source, target and note. A click on the source or target title
// sorts the rows; the row menu deletes the selected records or clears the memory, each after a
// question. Edits change the memory at once; the project window saves it with the project.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include "base/task_runner.h"
#include "project/tm_database.h"
#include "projectview/page_grid.h"
#include "textcore/regex_text.h"

namespace qelt {

class CProjectFile;

inline constexpr const char* PROJECT_MEMORY_CAPTION = "项目记忆库";

class CProjectTranslationMemoryView : public CPageGridCtrl {
public:
    enum MENU_ID : int { ID_DELETE_RECORDS = 1001, ID_CLEAR_MEMORY = 2001 };

    CProjectTranslationMemoryView(wxWindow* parent, CProjectFile& project);

    // One row per record, in the memory's order; after an import, a clear, or when the page opens.
    void reset_rows();
    // The same with the rows made beforehand (by `rows_in_entry_order`, on a task): a memory of
    // a million records costs the window thread no pass over them.
    void reset_rows(ROW_INDEX&& rows);
    // The project window's find from the current row; the found row opens for editing. Empty when
    // found (or when the open edit was refused), else the text for the user.
    std::string search_content(std::uint32_t flags, std::u16string_view pattern,
                               const std::optional<TEXT_REGEX>& expression);
    // Sorts the rows by the source or target column; false when the sort did not happen (a
    // refused edit, another column, or a cancel).
    bool sort_by(std::uint32_t column);
    // The row menu's commands, each asking first.
    void delete_selected_records();
    void clear_memory();
    void show_row_menu(wxPoint point) override;

    std::size_t record_of_row(std::size_t row) const { return rows_.index.at(row); }
    std::size_t row_count() const { return rows_.index.size(); }

    // Called on the task's thread as a sort or find begins (tests hold it there).
    std::function<void(CTaskProgress&)> task_started;

protected:
    std::string cell_text(std::size_t row, std::uint32_t column) override;
    std::string store_cell(std::size_t row, std::uint32_t column, std::string_view text, bool& changed) override;

private:
    void create_columns();
    // Runs the work as a task under the progress window; false when it was cancelled.
    bool run_task(const CTaskRunner::TASK& task);

    CProjectFile& project_;
    CIndexedRows<CDynamicTMDatabase::CSentenceRecord> rows_;
    // Whether the index is known to show every record in the memory's order (a sort or a delete
    // on the page rearranges it); every change of the index below sets it.
    bool rows_in_entry_order_ = false;
};

}  // namespace qelt

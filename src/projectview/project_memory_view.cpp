/*
 * Shows the records of the project's memory as grid rows and carries out the edits, sorts, finds
 * and deletions asked for there. A row reaches its record through `rows_.index`, so a sort changes
 * only the index and the memory keeps its own order. Sorts and finds run as tasks that leave their
 * result in a local variable, and the page takes it over once the task has finished. A change of
 * the index closes the cell editor first, sets `rows_in_entry_order_` and ends with a refresh.
 */
#include "projectview/project_memory_view.h"

#include <algorithm>
#include <utility>

#include <wx/menu.h>

#include "grid/message_boxes.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "projectview/memory_view_rows.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

namespace qelt {

// The row is a place in the order on screen, not a record number: after a sort, row 0 may hold
// index 7, and then record 7 is read.
std::string CProjectTranslationMemoryView::cell_text(std::size_t row, std::uint32_t column) {
    return memory_cell_text(project_.memory, rows_.index[row], column);
}

std::string CProjectTranslationMemoryView::store_cell(std::size_t row, std::uint32_t column, std::string_view text,
                                                      bool& changed) {
    std::string refusal = edit_memory_cell(project_, rows_.index[row], column, text, changed);
    // Only a real change marks the project as modified; a refused or unchanged text leaves the
    // flag as it was.
    if (changed) project_.modified = true;
    return refusal;
}

CProjectTranslationMemoryView::CProjectTranslationMemoryView(wxWindow* parent, CProjectFile& project)
    : CPageGridCtrl(parent), project_(project) {
    create_columns();
    // The rows hold the address of the project's records, not a copy, so the project has to
    // outlive the page.
    rows_.records = &project.memory.records;
    model().set_data_source(&rows_);
    grid::set_language_fonts(*this, MEMORY_COLUMN_SOURCE, project.source_language, MEMORY_COLUMN_TARGET,
                             project.target_language);
    caption = utf8_view_to_wide(PROJECT_MEMORY_CAPTION);
    header().on_section_click = [this](grid::CHeaderSection* section) { sort_by(section->id); };
    // `rows_in_entry_order_` is still false here, so this first reset does build the index.
    reset_rows();
}

void CProjectTranslationMemoryView::create_columns() {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", MEMORY_COLUMN_NUMBER, 50),
                  CHeaderSection(u"原文", MEMORY_COLUMN_SOURCE, 500, grid::SECTION_CLICKABLE),
                  CHeaderSection(u"译文", MEMORY_COLUMN_TARGET, 500, grid::SECTION_CLICKABLE | grid::SECTION_FILL),
                  CHeaderSection(u"备注", MEMORY_COLUMN_NOTE, 50)});
    set_section_limits(*this, MEMORY_COLUMN_NUMBER, 50, 50, 300);
    set_section_limits(*this, MEMORY_COLUMN_SOURCE, 500, 50, 2500);
    set_section_limits(*this, MEMORY_COLUMN_TARGET, 500, 50, 2500);
    const auto proxy = [this] { return cell_access(); };
    // The number column goes without these flags, so its cells are not offered for editing.
    constexpr std::uint32_t text = grid::COLUMN_EDITING | grid::COLUMN_AUTO_HEIGHT;
    set_columns({grid::CGridColumn(MEMORY_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_SOURCE, text, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_TARGET, text, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_NOTE, text, proxy())});
}

void CProjectTranslationMemoryView::reset_rows() {
    editor_model().close_editor();
    // Rows in the records' order depend on nothing but how many records there are, whatever was
    // replaced or moved among them: an index still in that order over as many is kept, which
    // every open of a page over a million records would otherwise write again.
    if (!rows_in_entry_order_ || rows_.index.size() != indexed_entry_count(project_.memory.records.size()))
        rows_.reset_index();
    rows_in_entry_order_ = true;
    refresh(true);
}

// The index is taken as it comes, with no check of its order. The flag therefore goes false, and
// the next plain reset builds the index again even if the number of records is the same.
void CProjectTranslationMemoryView::reset_rows(ROW_INDEX&& rows) {
    editor_model().close_editor();
    rows_.index = std::move(rows);
    rows_in_entry_order_ = false;
    refresh(true);
}

bool CProjectTranslationMemoryView::run_task(const CTaskRunner::TASK& task) {
    // The hook runs inside the task, just before the work. Any result of the progress window other
    // than wxID_OK counts as cancelled.
    return widgets::run_with_progress(this, utf8_view_to_wide(PROJECT_MEMORY_CAPTION), [&](CTaskProgress& progress) {
               if (task_started) task_started(progress);
               task(progress);
           }) == wxID_OK;
}

bool CProjectTranslationMemoryView::sort_by(std::uint32_t column) {
    if (column != MEMORY_COLUMN_SOURCE && column != MEMORY_COLUMN_TARGET) return false;
    // The open edit is settled before the task starts, so the sort reads the text just typed; a
    // refused edit stops the sort while the rows are still untouched.
    if (!end_edit()) return false;
    std::optional<ROW_INDEX> sorted;
    // The task builds the new order; the rows change here, on the window thread, once it is known.
    const bool finished = run_task([&](CTaskProgress& progress) {
        sorted = sorted_memory_rows(project_, rows_.index, column, progress);
    });
    // Either a cancel or a sort without a result ends here, before the index is touched, so the
    // old order stays on screen.
    if (!finished || !sorted) return false;
    editor_model().close_editor();
    rows_.index = std::move(*sorted);
    rows_in_entry_order_ = false;
    refresh(true);
    return true;
}

std::string CProjectTranslationMemoryView::search_content(std::uint32_t flags, std::u16string_view pattern,
                                                          const std::optional<TEXT_REGEX>& expression) {
    if (!end_edit()) return {};
    // Without a current row the model's answer can be negative; the find then starts from row 0.
    const int from = std::max(model().current_row(), 0);
    std::optional<ROW_MATCH> found;
    std::string engine_error;
    const bool finished = run_task([&](CTaskProgress& progress) {
        found = find_memory_row(project_, rows_.index, flags, pattern, expression, from, engine_error,
                                task_read_step(progress));
    });
    // A cancelled find leaves the page as it was, its open cell included.
    if (!finished) return {};
    editor_model().close_editor();
    // An error from the search engine goes before the plain "not found" text, so that a failed
    // expression is not taken for a missing match.
    if (!found) return engine_error.empty() ? CONTENT_NOT_FOUND : engine_error;
    model().set_current_row(found->row, false, true, true);
    // The cell to open is chosen from the flags: source first, then target, and the note when
    // neither is set.
    const int position = model().get_column_index(model().find_column(
        (flags & FIND_IN_SOURCE) != 0 ? MEMORY_COLUMN_SOURCE : (flags & FIND_IN_TARGET) != 0 ? MEMORY_COLUMN_TARGET
                                                                                            : MEMORY_COLUMN_NOTE));
    editor_model().begin_edit(found->row, position, true, true);
    return {};
}

void CProjectTranslationMemoryView::delete_selected_records() {
    if (selection_.selected.empty()) return;
    if (ask(this, "确认删除所选的记录?", PROJECT_MEMORY_CAPTION) != wxID_YES) return;
    editor_model().close_editor();
    delete_memory_rows(project_, rows_.index, selection_.selected);
    // The index no longer has the form a reset would give it, so the next reset must build it
    // anew.
    rows_in_entry_order_ = false;
    project_.modified = true;
    // False keeps the top row where it was, so the user stays near the deleted rows.
    refresh(false);
}

void CProjectTranslationMemoryView::clear_memory() {
    if (ask(this, "清除项目记忆库中的所有记录?", PROJECT_MEMORY_CAPTION) != wxID_YES) return;
    editor_model().close_editor();
    qelt::clear_project_memory(project_);
    // The old index would point at records that are gone.
    rows_.index.clear();
    rows_in_entry_order_ = false;
    refresh(true);
}

void CProjectTranslationMemoryView::show_row_menu(wxPoint point) {
    if (project_.memory.records.empty()) return;
    wxMenu menu;
    if (!selection_.selected.empty()) {
        menu.Append(ID_DELETE_RECORDS, wxString::FromUTF8("删除记录"));
        menu.AppendSeparator();
    }
    menu.Append(ID_CLEAR_MEMORY, wxString::FromUTF8("清除记忆库"));
    menu.Enable(ID_CLEAR_MEMORY, !rows_.index.empty());
    switch (run_row_menu(menu, point)) {
    case ID_DELETE_RECORDS: return delete_selected_records();
    case ID_CLEAR_MEMORY:
        // Tested again for the command itself, so that no question is asked over an empty page.
        if (!rows_.index.empty()) clear_memory();
        return;
    default: return;
    }
}

}  // namespace qelt

#include "projectview/project_memory_view.h"

#include <algorithm>
#include <utility>

#include <wx/menu.h>
#include <wx/utils.h>

#include "grid/font_cache.h"
#include "grid/message_boxes.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "projectview/memory_view_rows.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

namespace qelt {

namespace {

std::optional<std::u16string> non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return utf8_to_wide_replacing(text);
}

bool is_menu_key(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    return (code == WXK_WINDOWS_MENU && !event.HasAnyModifiers()) ||
           (code == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
}

}  // namespace

std::optional<std::u16string> CProjectTranslationMemoryView::CDataInterface::get_text(const grid::CGridDataSource&,
                                                                                      std::size_t row,
                                                                                      std::uint32_t column_id, bool) {
    if (row >= view_.rows_.index.size()) return std::nullopt;
    if (column_id == MEMORY_COLUMN_NUMBER) return utf8_to_wide_replacing(std::to_string(row + 1));
    return non_empty(memory_cell_text(view_.project_.memory, view_.rows_.index[row], column_id));
}

std::optional<std::u16string> CProjectTranslationMemoryView::CDataInterface::set_text(const grid::CGridDataSource&,
                                                                                      std::size_t row,
                                                                                      std::uint32_t column_id,
                                                                                      std::u16string_view text,
                                                                                      bool& changed) {
    changed = false;
    if (row >= view_.rows_.index.size() || column_id == MEMORY_COLUMN_NUMBER) return std::nullopt;
    const std::string refusal =
        edit_memory_cell(view_.project_, view_.rows_.index[row], column_id, wide_to_utf8_replacing(text), changed);
    if (changed) view_.project_.modified = true;
    if (refusal.empty()) return std::nullopt;
    return utf8_to_wide_replacing(refusal);
}

CProjectTranslationMemoryView::CProjectTranslationMemoryView(wxWindow* parent, CProjectFile& project)
    : grid::CGridEditorCtrl(parent), project_(project) {
    create_columns();
    rows_.records = &project.memory.records;
    model().set_data_source(&rows_);
    model().set_selection(&selection_);
    if (grid::CFontCache* fonts = grid::font_cache()) set_font(fonts->default_font());
    caption = utf8_view_to_wide(PROJECT_MEMORY_CAPTION);
    header().on_section_click = [this](grid::CHeaderSection* section) { sort_by(section->id); };
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { show_row_menu(event.GetPosition()); });
    body().Bind(wxEVT_RIGHT_UP, &CProjectTranslationMemoryView::on_right_up, this);
    set_page_window(this);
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
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    constexpr std::uint32_t text = grid::COLUMN_EDITING | grid::COLUMN_AUTO_HEIGHT;
    set_columns({grid::CGridColumn(MEMORY_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_SOURCE, text, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_TARGET, text, proxy()),
                 grid::CGridColumn(MEMORY_COLUMN_NOTE, text, proxy())});
}

void CProjectTranslationMemoryView::reset_rows() {
    editor_model().close_editor();
    rows_.reset_index();
    refresh(REFRESH_FROM_TOP);
}

void CProjectTranslationMemoryView::refresh(int kind) {
    grid::CGridModel& grid = model();
    const int rows = static_cast<int>(rows_.index.size());
    if (kind == REFRESH_FROM_TOP) {
        grid.set_top_row(0);
        grid.set_current_row(rows == 0 ? -1 : 0, false, false, false);
    } else if (kind == REFRESH_KEEP_TOP) {
        grid.set_top_row(std::min<std::size_t>(grid.top_row(), rows == 0 ? 0 : static_cast<std::size_t>(rows - 1)));
        grid.set_current_row(-1, false, false, false);
    }
    if (kind != REFRESH_REPAINT) selection_.clear();
    refresh_rows();
}

bool CProjectTranslationMemoryView::run_task(const CTaskRunner::TASK& task) {
    wxBusyCursor wait;
    return widgets::run_with_progress(this, utf8_view_to_wide(PROJECT_MEMORY_CAPTION), [&](CTaskProgress& progress) {
               if (task_started) task_started(progress);
               task(progress);
           }) == wxID_OK;
}

bool CProjectTranslationMemoryView::sort_by(std::uint32_t column) {
    if (column != MEMORY_COLUMN_SOURCE && column != MEMORY_COLUMN_TARGET) return false;
    if (!end_edit()) return false;
    std::optional<std::vector<std::size_t>> sorted;
    // The task builds the new order; the rows change here, on the window thread, once it is known.
    const bool finished = run_task([&](CTaskProgress& progress) {
        sorted = sorted_memory_rows(project_, rows_.index, column, progress);
    });
    if (!finished || !sorted) return false;
    editor_model().close_editor();
    rows_.index = std::move(*sorted);
    refresh(REFRESH_FROM_TOP);
    return true;
}

std::string CProjectTranslationMemoryView::search_content(std::uint32_t flags, std::u16string_view pattern,
                                                          const std::optional<TEXT_REGEX>& expression) {
    if (!end_edit()) return {};
    editor_model().close_editor();
    const int from = std::max(model().current_row(), 0);
    std::optional<ROW_MATCH> found;
    std::string engine_error;
    const bool finished = run_task([&](CTaskProgress&) {
        found = find_memory_row(project_, rows_.index, flags, pattern, expression, from, engine_error);
    });
    if (!finished) return {};
    if (!found) return engine_error.empty() ? CONTENT_NOT_FOUND : engine_error;
    model().set_current_row(found->row, false, true, true);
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
    project_.modified = true;
    refresh(REFRESH_KEEP_TOP);
}

void CProjectTranslationMemoryView::clear_memory() {
    if (ask(this, "清除项目记忆库中的所有记录?", PROJECT_MEMORY_CAPTION) != wxID_YES) return;
    editor_model().close_editor();
    {
        const std::unique_lock lock(project_.memories_mutex);
        project_.memory.clear();
        project_.memory.modified = true;
    }
    project_.modified = true;
    rows_.index.clear();
    refresh(REFRESH_FROM_TOP);
}

// A right click first commits the open edit, then takes the row under the mouse into the
// selection as a plain click would, and opens the menu there.
void CProjectTranslationMemoryView::on_right_up(wxMouseEvent& event) {
    if (!end_edit()) return;
    body().SetFocus();
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    if (row >= 0 && !selection_.is_selected(static_cast<std::size_t>(row)))
        editor_model().on_click_cell({event.GetX(), event.GetY()}, {});
    show_row_menu(body().ClientToScreen(event.GetPosition()));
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
    // The keyboard gives no point: the menu opens below the current row.
    if (point == wxDefaultPosition) {
        grid::GRID_RECT rect;
        const int row = model().current_row();
        const wxPoint at = row >= 0 && model().get_row_rect(rect, static_cast<std::size_t>(row))
                               ? wxPoint(rect.left + 20, rect.bottom)
                               : wxPoint(20, 20);
        point = body().ClientToScreen(at);
    }
    switch (choose_from_menu(*this, menu, ScreenToClient(point))) {
    case ID_DELETE_RECORDS: return delete_selected_records();
    case ID_CLEAR_MEMORY:
        if (!rows_.index.empty()) clear_memory();
        return;
    default: return;
    }
}

void CProjectTranslationMemoryView::handle_key(wxKeyEvent& event) {
    if (is_menu_key(event) && !editor_model().open_editor()) {
        show_row_menu(wxDefaultPosition);
        return;
    }
    grid::CGridEditorCtrl::handle_key(event);
}

void CProjectTranslationMemoryView::activate() { model().set_current_row(-1, false, false, true); }

// Leaving the page drops what was typed but not committed.
void CProjectTranslationMemoryView::deactivate() { editor_model().close_editor(); }

bool CProjectTranslationMemoryView::end_edit() { return editor_model().end_edit(); }

}  // namespace qelt

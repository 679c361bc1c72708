/*
 * Lists earlier searches in a grid above two tabs and lets the user rerun, annotate, delete or
 * promote them. The panel owns the working lists; the grid holds bare pointers into the list on
 * show and reports what the user does through callbacks that the panel's constructor wires to
 * those lists. Because of these pointers, a list that changed must be shown again or have its rows
 * rebuilt before the grid reads an entry. A note is stored by list index and row, so an open one
 * is committed before another list is shown.
 */
#include "searchview/search_settings_view.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "grid/font_cache.h"
#include "grid/message_boxes.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "searchview/search_and_replace_view.h"
#include "widgets/folder_tab_ctrl.h"

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// The note column's display position: a double-click there edits the note instead of searching.
constexpr int NOTE_POSITION = 4;

}  // namespace

// The entry is looked up anew for each cell. A row past the end yields no text, and the last
// argument is ignored, so painting and editing get the same string.
std::optional<std::u16string> CSearchParameterListView::CDataInterface::get_text(const grid::CGridDataSource&,
                                                                                 std::size_t row,
                                                                                 std::uint32_t column_id, bool) {
    const SEARCH_PARAMETER* entry = view_.entry_at(static_cast<int>(row));
    if (entry == nullptr) return std::nullopt;
    return search_parameter_cell(*entry, row, static_cast<int>(column_id));
}

// The note goes out through on_set_note by list index and row, and the callback's result tells
// whether anything changed. For another column, or without a callback, changed keeps the caller's
// value.
std::optional<std::u16string> CSearchParameterListView::CDataInterface::set_text(const grid::CGridDataSource&,
                                                                                 std::size_t row,
                                                                                 std::uint32_t column_id,
                                                                                 std::u16string_view text,
                                                                                 bool& changed) {
    // Only the note is written; nothing here is ever refused.
    if (column_id == SEARCH_COLUMN_NOTE && view_.on_set_note)
        changed = view_.on_set_note(view_.shown_list_, row, text);
    return std::nullopt;
}

CSearchParameterListView::CSearchParameterListView(wxWindow* parent) : grid::CGridEditorCtrl(parent), data_(*this) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", SEARCH_COLUMN_NUMBER, 50), CHeaderSection(u"原文", SEARCH_COLUMN_SOURCE, 200),
                  CHeaderSection(u"译文", SEARCH_COLUMN_TARGET, 200),
                  CHeaderSection(u"替换", SEARCH_COLUMN_REPLACEMENT, 200),
                  CHeaderSection(u"备注", SEARCH_COLUMN_NOTE, 200, grid::SECTION_FILL)});
    set_section_limits(*this, SEARCH_COLUMN_NUMBER, 50, 50, 200);
    for (const int id : {SEARCH_COLUMN_SOURCE, SEARCH_COLUMN_TARGET, SEARCH_COLUMN_REPLACEMENT, SEARCH_COLUMN_NOTE})
        set_section_limits(*this, static_cast<std::uint32_t>(id), 200, 0, 10000);
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    set_columns({grid::CGridColumn(SEARCH_COLUMN_NUMBER, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(SEARCH_COLUMN_SOURCE, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(SEARCH_COLUMN_TARGET, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(SEARCH_COLUMN_REPLACEMENT, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(SEARCH_COLUMN_NOTE, grid::COLUMN_EDITING, proxy())});
    if (grid::CFontCache* cache = grid::font_cache()) set_font(cache->default_font());
    model().set_data_source(&rows_);
    // The menu is built for the current row, not for the point clicked. Opened from the keyboard,
    // the event carries no position, and the default one places the menu at the mouse pointer.
    body().Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        const std::unique_ptr<wxMenu> menu = row_menu();
        const wxPoint point = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                                        : body().ScreenToClient(event.GetPosition());
        const int chosen = body().GetPopupMenuSelectionFromUser(*menu, point);
        if (chosen != wxID_NONE) run_menu_command(chosen);
    });
}

// Keeps the address of the list besides those of its entries, because after_removal reads the list
// again through list_ once a deletion went through.
void CSearchParameterListView::show_list(std::size_t index, const SEARCH_PARAMETER_LIST& list) {
    shown_list_ = index;
    list_ = &list;
    // The grid reads entries through non-const pointers; only the note is written, through the lists.
    rows_.rows.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) rows_.rows[i] = const_cast<SEARCH_PARAMETER*>(&list[i]);
    model().set_top_row(0);
    model().set_current_row(list.empty() ? -1 : 0, false, true, false);
    refresh_rows();
}

const SEARCH_PARAMETER* CSearchParameterListView::entry_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size()) return nullptr;
    return rows_.rows[static_cast<std::size_t>(row)];
}

std::unique_ptr<wxMenu> CSearchParameterListView::row_menu() const {
    auto menu = std::make_unique<wxMenu>();
    if (entry_at(model_->current_row()) != nullptr) {
        if (shown_list_ == SEARCH_SOURCE_HISTORY || shown_list_ == SEARCH_TARGET_HISTORY) {
            menu->Append(ID_SEARCH_ADD_TO_FREQUENT, ui("设为常用记录(&F)"));
            menu->AppendSeparator();
        }
        menu->Append(ID_SEARCH_DELETE_ENTRY, ui("删除记录(&D)"));
        menu->AppendSeparator();
    }
    menu->Append(ID_SEARCH_CLEAR_LIST, ui("清除记录(&C)"));
    menu->Enable(ID_SEARCH_CLEAR_LIST, !rows_.rows.empty());
    return menu;
}

void CSearchParameterListView::run_menu_command(int id) {
    const int row = model().current_row();
    const SEARCH_PARAMETER* entry = entry_at(row);
    switch (id) {
    case ID_SEARCH_ADD_TO_FREQUENT:
        if (entry != nullptr && on_add_to_frequent) on_add_to_frequent(shown_list_, *entry);
        return;
    case ID_SEARCH_DELETE_ENTRY:
        if (entry == nullptr || !confirm(this, "确认删除所选的记录?", "删除记录")) return;
        // The row serves as the position in the list because row n shows entry n. After a removal
        // the entry pointer may be stale and is not used again.
        if (on_delete_entry && on_delete_entry(shown_list_, static_cast<std::size_t>(row))) after_removal(*list_);
        return;
    case ID_SEARCH_CLEAR_LIST:
        if (rows_.rows.empty() || !confirm(this, "确认清除所有记录?", "清除记录")) return;
        if (on_clear_list && on_clear_list(shown_list_)) after_removal(*list_);
        return;
    default: return;
    }
}

// Entries behind a removed one may have moved within the list, so all pointers are taken again
// instead of one row being dropped.
void CSearchParameterListView::after_removal(const SEARCH_PARAMETER_LIST& list) {
    editor_model().hide_editors();
    rows_.rows.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) rows_.rows[i] = const_cast<SEARCH_PARAMETER*>(&list[i]);
    // Keeps the scroll position while that row still exists: with the top row at 7 and 5 entries
    // left it becomes 4. An empty list is handled apart because its size minus one would wrap
    // round.
    if (model().top_row() >= list.size()) model().set_top_row(list.empty() ? 0 : list.size() - 1);
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

// The base class handles the click first, and for the note column that is all. Display positions
// count from 0, so the note, as fifth column, is at 4. A point with no entry under it runs
// nothing.
void CSearchParameterListView::handle_double_click(wxMouseEvent& event) {
    grid::CGridEditorCtrl::handle_double_click(event);
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    if (model().column_from_x(event.GetX()) == NOTE_POSITION) return;
    const SEARCH_PARAMETER* entry = entry_at(row);
    if (entry != nullptr && on_run) on_run(*entry);
}

CSearchAndReplaceSettingsView::CSearchAndReplaceSettingsView(wxWindow* parent, CSearchAndReplaceView& results,
                                                             SEARCH_HISTORY& store)
    : wxPanel(parent, wxID_ANY), results_(results), lists_(store) {
    grid_ = new CSearchParameterListView(this);
    grid_->SetWindowStyleFlag(grid_->GetWindowStyleFlag() | wxBORDER_THEME);
    tabs_ = new CFolderTabCtrl(this);
    tabs_->add_tab(ui("历史记录"));
    tabs_->add_tab(ui("常用记录"));
    // The lists are filled and the tabs added before the first display, since current_list asks
    // the tab control which list to show.
    lists_.copy_in();
    show_current_list();

    grid_->on_add_to_frequent = [this](std::size_t list, const SEARCH_PARAMETER& entry) {
        lists_.add_to_frequent(list, entry);
    };
    grid_->on_delete_entry = [this](std::size_t list, std::size_t position) {
        return lists_.delete_entry(list, position);
    };
    grid_->on_clear_list = [this](std::size_t list) { return lists_.clear_list(list); };
    grid_->on_set_note = [this](std::size_t list, std::size_t position, std::u16string_view note) {
        return lists_.set_note(list, position, note);
    };
    grid_->on_run = [this](const SEARCH_PARAMETER& entry) {
        // The entry may go from the list when the search adds to it: run a copy.
        const SEARCH_PARAMETER stored = entry;
        results_.run_stored_search(stored);
    };
    // A refused edit keeps the old tab; otherwise the list and row that the note belongs to would
    // change under the open editor.
    Bind(EVT_FOLDER_TAB_CHANGING, [this](wxBookCtrlEvent& event) {
        if (!grid_->editor_model().end_edit()) event.Veto();
    });
    Bind(EVT_FOLDER_TAB_CHANGED, [this](wxBookCtrlEvent&) { show_current_list(); });
    Bind(wxEVT_SIZE, &CSearchAndReplaceSettingsView::on_size, this);
}

// The order matters: the commit writes the note into lists_, and copy_out then hands it on. The
// other way round, the last note would be lost with the panel.
CSearchAndReplaceSettingsView::~CSearchAndReplaceSettingsView() {
    grid_->editor_model().end_edit();
    lists_.copy_out();
}

std::size_t CSearchAndReplaceSettingsView::current_list() const {
    return shown_search_list(tabs_->selection() == 0 ? SEARCH_TAB_HISTORY : SEARCH_TAB_FREQUENT,
                             results_.source_mode());
}

void CSearchAndReplaceSettingsView::show_current_list() {
    const std::size_t index = current_list();
    grid_->show_list(index, lists_.list(index));
}

// The note is committed while rows still match positions: a new entry at the front would turn row
// 2 into row 3, and the note would reach the wrong entry. With the frequent tab on show, the grid
// points into another list and needs no refresh.
void CSearchAndReplaceSettingsView::add_to_history(const SEARCH_PARAMETER& parameter) {
    const bool source_mode = results_.source_mode();
    // The grid's rows may point into the list that grows.
    grid_->editor_model().end_edit();
    if (!lists_.add_to_history(parameter, source_mode)) return;
    if (tabs_->selection() == 0) show_current_list();
}

void CSearchAndReplaceSettingsView::refresh_list() {
    grid_->editor_model().end_edit();
    show_current_list();
}

// The tab strip at the bottom is one and a half text lines high in whole pixels, so a line of 15
// gives 22. In a panel lower than the strip, the grid gets height 0 and the strip starts at the
// top.
void CSearchAndReplaceSettingsView::on_size(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    grid::CFontCache* cache = grid::font_cache();
    const int line = cache ? cache->base_height() : tabs_->line_height();
    const int strip = 3 * line / 2;
    grid_->SetSize(0, 0, size.x, std::max(size.y - strip, 0));
    tabs_->SetSize(0, std::max(size.y - strip, 0), size.x, strip);
    event.Skip();
}

}  // namespace qelt

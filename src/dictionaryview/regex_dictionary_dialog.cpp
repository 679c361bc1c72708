/*
 * Shows regular-expression rules in two grids, the language directions on the left and the rules
 * of the chosen direction on the right. Both rule grid and dialog work on one CRegexRuleEditor,
 * which the dialog owns; the grid reads and writes cells through it, and the dialog switches
 * direction, imports, exports and clears through it. Choosing a direction travels from the grid's
 * current-row hook to the dialog, which asks the editor for that direction and has the rule grid
 * start again at the top. An open cell edit is ended before the dialog replaces or reads the
 * rules, and closing hands the file path to the editor.
 */
#include "dictionaryview/regex_dictionary_dialog.h"

#include "base/user_data_folder.h"
#include "dictionary/regex_rule_text.h"
#include "grid/file_dialogs.h"
#include "grid/grid_keys.h"
#include "grid/wx_text.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace qelt {
namespace {

constexpr const char* caption = "正则表达式词典";
constexpr std::uint32_t direction_column = 1;

wxString ui(const char* text) { return wxString::FromUTF8(text); }

// Returns wxYES, wxNO or wxCANCEL, and callers go on only with wxYES. Cancel is the default
// button, so pressing Enter by reflex deletes nothing.
int ask(wxWindow* parent, const char* question) {
    return wxMessageBox(ui(question), ui(caption), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION, parent);
}

grid::FILE_DIALOG_REQUEST rule_text_request(std::string_view title) {
    return grid::file_request({{u"文本文件(*.txt)", u"*.txt"}}, u"txt", title);
}

// The dialog that is open, so that a second command raises it instead of opening another.
CRegexDictionaryDialog* open_dialog = nullptr;

}  // namespace

// The record is one direction key, an element of rows_.rows, and its display name is worked out at
// each call instead of being stored.
std::optional<std::u16string> CLanguageDirectionView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                     const void* record, bool) {
    if (column_id != direction_column || record == nullptr) return std::nullopt;
    return regex_direction_name(*static_cast<const std::uint32_t*>(record));
}

CLanguageDirectionView::CLanguageDirectionView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    add_sections({grid::CHeaderSection(u"语言", direction_column, 200, grid::SECTION_FILL)});
    set_columns({grid::CGridColumn(direction_column, grid::COLUMN_ACTIVE,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
    model().set_data_source(&rows_);
    // The current row can be -1 when nothing is selected, hence the range test. The callback is
    // tested too, because calling an empty std::function throws and the dialog attaches its own
    // only after the first selection.
    model().hooks.current_row_changed = [this](int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.rows.size() && on_direction_selected)
            on_direction_selected(rows_.rows[static_cast<std::size_t>(row)]);
    };
}

void CLanguageDirectionView::set_directions(const std::vector<std::uint32_t>& keys) {
    rows_.rows = keys;
    refresh_rows();
}

// Returns false and leaves the current row alone when the key is not listed. Otherwise the
// position of the key in rows_.rows is its row number.
bool CLanguageDirectionView::select_direction(std::uint32_t key) {
    const auto found = std::ranges::find(rows_.rows, key);
    if (found == rows_.rows.end()) return false;
    model().set_current_row(static_cast<int>(found - rows_.rows.begin()), false, true, true);
    return true;
}

// The grid takes records as plain void pointers, so the const of the editor's rule is cast away
// here; edits go through set_text and not through this pointer. A row past the end gives null.
void* CRegexDictionaryView::CRows::get_record(std::size_t row) const {
    return row < editor_.row_count() ? const_cast<CRegexRuleEditor::RULE*>(&editor_.row(row)) : nullptr;
}

std::optional<std::u16string> CRegexDictionaryView::CDataInterface::get_text(const grid::CGridDataSource&,
                                                                            std::size_t row, std::uint32_t column_id,
                                                                            bool) {
    // Column ids 1 to 5 are cast straight to RULE_COLUMN, so the range test must come before the
    // cast. An empty cell is reported as no text at all.
    if (row >= view_.editor_.row_count() || column_id < 1 || column_id > 5) return std::nullopt;
    std::u16string text = view_.editor_.cell_text(row, static_cast<RULE_COLUMN>(column_id));
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::u16string> CRegexDictionaryView::CDataInterface::set_text(const grid::CGridDataSource&,
                                                                            std::size_t row, std::uint32_t column_id,
                                                                            std::u16string_view text, bool& changed) {
    // Starts at 2 where get_text starts at 1: column 1, the running number, can be read but not
    // written.
    if (column_id < 2 || column_id > 5) return std::nullopt;
    // Must be asked before the text is stored, since storing turns the new-rule row into an
    // ordinary rule and the answer would then be different.
    const bool new_rule = view_.editor_.is_new_rule_row(row);
    changed = view_.editor_.set_cell_text(row, static_cast<RULE_COLUMN>(column_id), text);
    // The typed row became a rule; an empty row for the next one follows it.
    if (changed && new_rule) view_.refresh_rows();
    return std::nullopt;
}

// Keeps a reference to the editor, which must therefore outlive the use of this view; rows_ and
// data_ reach the same rules through it.
CRegexDictionaryView::CRegexDictionaryView(wxWindow* parent, CRegexRuleEditor& editor)
    : grid::CGridEditorCtrl(parent), editor_(editor), rows_(editor), data_(*this) {
    // Sets the grid's own member, which hides the constant of the same name at the top of the
    // file.
    caption = u"正则表达式词典";
    tab_leaves_at_ends = true;
    add_sections({grid::CHeaderSection(u"序号", 1, 50), grid::CHeaderSection(u"原文", 2, 300),
                  grid::CHeaderSection(u"译文", 3, 300), grid::CHeaderSection(u"类别", 4, 80),
                  grid::CHeaderSection(u"备注", 5, 80, grid::SECTION_FILL)});
    std::vector<grid::CGridColumn> columns;
    // The number column is active but not editing, which matches set_text refusing column 1; the
    // loop below makes columns 2 to 5 editable.
    columns.emplace_back(1, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_RIGHT,
                         std::make_unique<grid::CDataAcessInterfaceProxy>(&data_));
    for (std::uint32_t id = 2; id <= 5; ++id)
        columns.emplace_back(id, grid::COLUMN_EDITING, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_));
    set_columns(columns);
    model().set_data_source(&rows_);
}

// Called after the editor's rules have been exchanged. Passing through row -1 makes row 0 a real
// change of the current row even if row 0 was current before, when it belonged to other rules.
void CRegexDictionaryView::show_rules() {
    end_rule_edit();
    model().set_vertical_scroll_pos(0);
    model().set_current_row(-1, false, true, false);
    model().set_current_row(0, false, true, false);
    refresh_rows();
}

// Comes before the rules under the grid are replaced or read as a whole, so that no cell editor
// stays open over a row that may then hold another rule or none.
void CRegexDictionaryView::end_rule_edit() {
    editor_model().end_edit();
    editor_model().hide_editors();
}

void CRegexDictionaryView::handle_key(wxKeyEvent& event) {
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Delete goes to the base class like other
    // keys. The row test ensures that delete_current_rule gets a row number it can convert to an
    // unsigned index.
    if (event.GetKeyCode() == WXK_DELETE && event.GetModifiers() == wxMOD_CONTROL && model().current_row() >= 0) {
        delete_current_rule();
        return;
    }
    grid::CGridEditorCtrl::handle_key(event);
}

void CRegexDictionaryView::delete_current_rule() {
    const int row = model().current_row();
    if (ask(this, "确认删除所选记录?") != wxYES) return;
    editor_.delete_row(static_cast<std::size_t>(row));
    // The row number stays, so the next rule (or the new-rule row) becomes current.
    model().set_current_row(-1, false, true, false);
    // The limit matters when the deleted row was the last: with row 5 deleted and 5 rows left,
    // min(5, 4) selects row 4, while deleting row 2 keeps row 2. With no rows left the result is
    // -1, which means no current row.
    model().set_current_row(std::min(row, static_cast<int>(editor_.row_count()) - 1), false, true, false);
    refresh_rows();
}

// Draws the pattern cell of a rule flagged kRuleWithoutPattern in red, except while that cell is
// the current one. The row is checked against row_count() before the rule is read, as the flags of
// a row past the end cannot be looked up.
void CRegexDictionaryView::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    const bool current = static_cast<int>(row) == model().current_row() && position == editor_model().current_column();
    const bool broken = id == static_cast<std::uint32_t>(RULE_COLUMN::pattern) && row < editor_.row_count() &&
                        (editor_.row(row).flags & kRuleWithoutPattern);
    if (!broken || current) {
        grid::CGridEditorCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    // The changer restores the previous text colour when it goes out of scope, so the red does not
    // carry over to the cells painted next.
    wxDCTextColourChanger red(dc, wxColour(255, 0, 0));
    grid::CGridEditorCtrl::paint_cell(dc, row, position, id, rect);
}

CRegexDictionaryDialog::CRegexDictionaryDialog(wxWindow* parent, CRegexRuleTable& table, LANGUAGE_PAIR_QUERY ask_pair,
                                               std::filesystem::path file)
    : wxDialog(parent, wxID_ANY, ui(caption)), editor_(table), ask_pair_(std::move(ask_pair)), file_(std::move(file)) {
    directions_ = new CLanguageDirectionView(this);
    directions_->SetWindowStyleFlag(directions_->GetWindowStyleFlag() | wxBORDER_STATIC);
    rules_ = new CRegexDictionaryView(this, editor_);
    rules_->SetWindowStyleFlag(rules_->GetWindowStyleFlag() | wxBORDER_STATIC);
    // The callback is attached only after the first selection, so selecting key 0 does not reach
    // on_direction_selected, and show_rules is called directly for the rules the editor starts
    // with. If key 0 is not in the list, no direction is selected and those rules are shown all
    // the same.
    directions_->set_directions(editor_.directions());
    directions_->select_direction(0);
    rules_->show_rules();
    directions_->on_direction_selected = [this](std::uint32_t key) { on_direction_selected(key); };

    const int gap = FromDIP(8);
    auto* grids = new wxBoxSizer(wxHORIZONTAL);
    grids->Add(directions_, wxSizerFlags().Expand());
    grids->Add(rules_, wxSizerFlags(1).Expand().Border(wxLEFT, gap));
    directions_->SetMinSize(FromDIP(wxSize(200, 100)));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Captures by reference, which is fine because the lambda is used only within this
    // constructor. Buttons enter the row in the order of the calls, so the spacers between the
    // calls decide the grouping.
    const auto add_button = [&](int id, const char* label, char access_key, int border) {
        auto* button = new wxButton(this, id, widgets::with_access_key(ui(label), access_key));
        buttons->Add(button, wxSizerFlags().Border(wxLEFT, border));
    };
    add_button(ID_ADD_DIRECTION, "添加词典", 'A', 0);
    buttons->AddSpacer(FromDIP(160));
    add_button(ID_IMPORT_RULES, "导入词典", 'I', 0);
    add_button(ID_EXPORT_RULES, "导出词典", 'E', gap);
    buttons->AddStretchSpacer();
    add_button(ID_CLEAR_RULES, "清除词典", 'L', 0);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(grids, wxSizerFlags(1).Expand().Border(wxALL, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizer(layout);
    SetSize(FromDIP(wxSize(1020, 520)));
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_add_direction(); }, ID_ADD_DIRECTION);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_import(); }, ID_IMPORT_RULES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_export(); }, ID_EXPORT_RULES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_clear(); }, ID_CLEAR_RULES);
    // A char hook sees the key before the focused child does, so Escape works wherever the focus
    // is within the dialog.
    Bind(wxEVT_CHAR_HOOK, &CRegexDictionaryDialog::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close_dialog(); });
}

// The edit is ended while the old direction's rules are still in the editor; after show_direction
// the same row number would mean a different rule. The grid is reset only when show_direction
// returns true.
void CRegexDictionaryDialog::on_direction_selected(std::uint32_t key) {
    rules_->end_rule_edit();
    if (editor_.show_direction(key)) rules_->show_rules();
}

void CRegexDictionaryDialog::on_add_direction() {
    // An empty ask_pair_ counts as a cancelled question, and both end the command without a
    // change.
    const auto pair = ask_pair_ ? ask_pair_("词典方向") : std::nullopt;
    if (!pair) return;
    // The list is refilled only when add_direction returns true, but the selection is made in
    // either case, so choosing a pair that is already listed simply leads to its row. The
    // selection then brings up its rules through the current-row hook.
    if (editor_.add_direction(pair->first, pair->second)) directions_->set_directions(editor_.directions());
    directions_->select_direction(regex_direction_key(pair->first, pair->second));
}

void CRegexDictionaryDialog::on_import() {
    rules_->end_rule_edit();
    std::filesystem::path path;
    if (!grid::show_open_file_dialog(rule_text_request("导入词典"), path)) return;
    std::string text;
    // The returned string is the error message, and an empty one means success. The file is read
    // completely before import_rules runs, so a failed read leaves the shown rules as they were.
    if (const std::string error = read_rule_text_file(path, text); !error.empty()) {
        wxMessageBox(grid::utf8_to_wx(error), ui("导入词典"), wxOK | wxICON_ERROR, this);
        return;
    }
    editor_.import_rules(text);
    rules_->show_rules();
}

void CRegexDictionaryDialog::on_export() {
    rules_->end_rule_edit();
    std::filesystem::path path;
    if (!grid::show_save_file_dialog(rule_text_request("导出词典"), path)) return;
    // Passes on only shown_rules(), the rules of the direction on display, and not those of the
    // other directions.
    if (const std::string error = export_rule_text_file(editor_.shown_rules(), path); !error.empty())
        wxMessageBox(grid::utf8_to_wx(error), ui("导出词典"), wxOK | wxICON_ERROR, this);
}

// The open edit is ended before the question is asked, so it stays ended even when the user
// declines. Only the rules on display are cleared.
void CRegexDictionaryDialog::on_clear() {
    rules_->end_rule_edit();
    if (ask(this, "确认清除所有记录?") != wxYES) return;
    editor_.clear_shown();
    rules_->show_rules();
}

void CRegexDictionaryDialog::on_char_hook(wxKeyEvent& event) {
    // Escape in an open cell editor leaves the cell; anywhere else it closes the dialog.
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || rules_->editor_model().open_editor()) {
        event.Skip();
        return;
    }
    close_dialog();
}

// The edit has to end before the editor is closed. An error from close is reported but does not
// keep the dialog open.
void CRegexDictionaryDialog::close_dialog() {
    rules_->end_rule_edit();
    if (const std::string error = editor_.close(file_); !error.empty())
        wxMessageBox(grid::utf8_to_wx(error), ui(caption), wxOK | wxICON_ERROR, this);
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
}

void show_regex_dictionary_dialog(const LANGUAGE_PAIR_QUERY& ask_pair) {
    if (open_dialog != nullptr) {
        open_dialog->Raise();
        return;
    }
    // The editor works on the table returned by regex_rule_table() by reference and not on a copy
    // made for the dialog.
    CRegexDictionaryDialog dialog(wxGetActiveWindow(), regex_rule_table(), ask_pair,
                                  get_user_data_folder() / "regex.dic");
    // The pointer refers to a local object and is valid only while ShowModal runs; resetting it
    // afterwards lets the next command open a new dialog instead of raising one that is gone.
    open_dialog = &dialog;
    dialog.ShowModal();
    open_dialog = nullptr;
}

}  // namespace qelt

/*
 * Shows the rules of one language in a grid and lets the user edit, reorder, import and export
 * them. The grid's row vector is the working copy: choosing a language fills it from the rule
 * store, the commands change it and mark it changed, and hand_back() returns it under the language
 * it was loaded for. That hand-back has to come before the language changes or the store is saved.
 * Menu choices go through run_command(), which checks a command before the helpers touch the
 * vector.
 */
#include "settingsview/segment_rules_page.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "settingsview/language_list_view.h"
#include "settingsview/rule_files.h"
#include "textcore/utf8.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

namespace qelt {
namespace {

// The ids tie together the header sections, the columns, the cell texts and the red painting, so a
// new column needs its id in each of these places.
enum RULE_COLUMN : std::uint32_t { COLUMN_SPLIT = 1, COLUMN_MATCH = 2, COLUMN_FOLLOWING = 3 };

constexpr const char* page_caption = "断句规则";
constexpr const char* import_caption = "导入规则";
constexpr const char* export_caption = "导出规则";

grid::FILE_DIALOG_REQUEST rule_file_request(std::u16string title) {
    return {{{u"文本文件(*.txt)", u"*.txt"}}, u"txt", std::move(title), {}};
}

// True for Yes alone; No, Cancel and closing the box all refuse. Cancel is the default button, so
// a stray Enter destroys nothing.
bool confirm(wxWindow* owner, const char* question) {
    wxMessageDialog dialog(owner, ui_text(question), ui_text(page_caption),
                           wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    return dialog.ShowModal() == wxID_YES;
}

}  // namespace

// Edits its own copy of the rule, so the caller's rule stays untouched until the caller takes
// rule() after OK. The caption is kept as well, to head the error box.
CSegmentRuleDialog::CSegmentRuleDialog(wxWindow* parent, const SEGMENT_RULE& rule, std::u16string caption)
    : wxDialog(parent, wxID_ANY, grid::to_wx(caption)), rule_(rule), caption_(std::move(caption)) {
    const int gap = FromDIP(8);
    match_ = new wxTextCtrl(this, 10001, grid::to_wx(rule.match), wxDefaultPosition, wxSize(FromDIP(360), -1));
    following_ = new wxTextCtrl(this, 10002, grid::to_wx(rule.following), wxDefaultPosition, wxSize(FromDIP(360), -1));
    split_ = new wxCheckBox(this, 10003, ui_text("断句(&S)"));
    split_->SetValue(rule.break_sentence != 0);
    auto* fields = new wxFlexGridSizer(2, gap, gap);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, ui_text("匹配(&M):")), wxSizerFlags().CentreVertical());
    fields->Add(match_, wxSizerFlags().Expand());
    fields->Add(new wxStaticText(this, wxID_ANY, ui_text("后续(&F):")), wxSizerFlags().CentreVertical());
    fields->Add(following_, wxSizerFlags().Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, ui_text("确定(&O)"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, ui_text("取消(&C)")));
    buttons->Realize();
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(split_, wxSizerFlags(1).CentreVertical());
    bottom->Add(buttons, wxSizerFlags().CentreVertical());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap * 2));
    layout->Add(bottom, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    SetSizerAndFit(layout);
    CentreOnParent();
    // Takes the place of the dialog's default OK handling, which would close it without this check
    // of the patterns.
    Bind(wxEVT_BUTTON, &CSegmentRuleDialog::on_ok, this, wxID_OK);
}

void CSegmentRuleDialog::on_ok(wxCommandEvent&) {
    // A failed check may leave rule_ half updated. That does no harm to the list, since the
    // callers read rule() only after wxID_OK, and a further OK takes both fields anew.
    const std::optional<RULE_FIELD_ERROR> error =
        take_rule_fields(rule_, grid::from_wx(match_->GetValue()), grid::from_wx(following_->GetValue()),
                         split_->GetValue());
    if (!error) {
        EndModal(wxID_OK);
        return;
    }
    show_settings_error(this, error->message, wide_to_utf8(caption_));
    (error->field == 0 ? match_ : following_)->SetFocus();
}

std::optional<std::u16string> CSegmentRuleList::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                               const void* record, bool) {
    if (!record)
        return std::nullopt;
    const auto& rule = *static_cast<const SEGMENT_RULE*>(record);
    switch (column_id) {
    case COLUMN_SPLIT:
        return rule.break_sentence != 0 ? u"断句" : u"不断句";
    case COLUMN_MATCH:
        return rule.match;
    case COLUMN_FOLLOWING:
        return rule.following;
    default:
        return std::nullopt;
    }
}

CSegmentRuleList::CSegmentRuleList(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    add_sections({grid::CHeaderSection(u"选项", COLUMN_SPLIT, 80), grid::CHeaderSection(u"匹配", COLUMN_MATCH, 300, grid::SECTION_FILL),
                  grid::CHeaderSection(u"后续匹配", COLUMN_FOLLOWING, 300)});
    std::vector<grid::CGridColumn> columns;
    // Each column gets its own proxy, but they all read through the one data_, which tells the
    // columns apart by id.
    for (const std::uint32_t id : {COLUMN_SPLIT, COLUMN_MATCH, COLUMN_FOLLOWING})
        columns.emplace_back(id, grid::COLUMN_ACTIVE, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_));
    set_columns(columns);
    model().set_data_source(&rows_);
}

void CSegmentRuleList::refresh() {
    const int count = static_cast<int>(rows_.rows.size());
    // Deleting the last of three rules leaves the current row at 2 with a count of 2, so it moves
    // to 1. An emptied list gives -1, no current row. Deleting further up keeps the index, which
    // then names the rule that followed.
    if (model().current_row() >= count)
        model().set_current_row(count - 1, false, true, false);
    refresh_rows();
}

// Checks the grid's current row against the vector, so callers get a usable index or -1.
int CSegmentRuleList::selected_rule() {
    const int row = model().current_row();
    return row >= 0 && static_cast<std::size_t>(row) < rows_.rows.size() ? row : -1;
}

void CSegmentRuleList::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    // The bits are those of rule_pattern_errors(): 1 for the match, 2 for the following pattern.
    // With flags of 2 only the following cell turns red. The split column has mask 0 and is drawn
    // normally.
    const int error_bit = id == COLUMN_MATCH ? 1 : id == COLUMN_FOLLOWING ? 2 : 0;
    if (row >= rows_.rows.size() || (rows_.rows[row].error_flags & error_bit) == 0) {
        grid::CGridViewCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    const wxColour previous = dc.GetTextForeground();
    dc.SetTextForeground(wxColour(255, 0, 0));
    grid::CGridViewCtrl::paint_cell(dc, row, position, id, rect);
    // The same device context may go on to draw other cells, which would turn red too if the
    // colour stayed.
    dc.SetTextForeground(previous);
}

CSegmentRulesPage::CSegmentRulesPage(wxWindow* parent) : CSettingsPage(parent, u"断句规则") {}

void CSegmentRulesPage::build() {
    const int m = menu_bar_height(*this);
    languages_ = new CLanguageListView(this);
    rules_ = new CSegmentRuleList(this);
    // The small minimum size keeps the grids from dictating the page's size; the sizer below
    // shares the width one to four between languages and rules.
    let_page_size_grid(*languages_);
    let_page_size_grid(*rules_);
    for (grid::CGridViewCtrl* list : {static_cast<grid::CGridViewCtrl*>(languages_), static_cast<grid::CGridViewCtrl*>(rules_)})
        list->SetWindowStyle(list->GetWindowStyle() | wxBORDER_SIMPLE);
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(languages_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->AddSpacer(m / 4);
    layout->Add(rules_, wxSizerFlags(4).Expand().Border(wxRIGHT | wxTOP | wxBOTTOM, m));
    SetSizer(layout);
    // The callbacks are set before select_row(0) at the end, so that a selection it reports
    // already reaches the page and loads the first language's rules.
    languages_->on_language_selected = [this](std::uint16_t language, int) { on_language_selected(language); };
    rules_->activate_row = [this](int row) { edit_rule(row); };
    rules_->body().Bind(wxEVT_CONTEXT_MENU, &CSegmentRulesPage::show_context_menu, this);
    languages_->select_row(0);
}

// Gives the copy to the store only if it was changed, under the language still in language_.
// Language 0 means that none has been loaded yet.
void CSegmentRulesPage::hand_back() {
    if (changed_ && language_ != 0)
        set_segment_rules(rules_->rules(), language_);
    changed_ = false;
}

void CSegmentRulesPage::on_language_selected(std::uint16_t language) {
    // Choosing the same language again must not reload it, as that would overwrite edits not yet
    // handed back.
    if (language == language_)
        return;
    // Must run before language_ and the rows are replaced, or the old language's edits would be
    // stored under the new one or lost.
    hand_back();
    language_ = language;
    get_segment_rules(rules_->rules(), language);
    // A row chosen in the old language means nothing in the new list, so the selection is dropped.
    rules_->model().set_current_row(-1, false, true, false);
    rules_->refresh();
}

// Saves even when the current language is unchanged, because edits to languages shown earlier may
// already have been handed to the store. The sheet commits its built pages after OK and Cancel
// alike.
void CSegmentRulesPage::commit() {
    hand_back();
    save_error = save_segment_rules();
}

// With three rules and row 2 selected, moving up is offered but moving down is not, since 2 + 1 is
// not below 3. Export and clear need a rule in the list but no selection.
bool CSegmentRulesPage::is_command_enabled(RULE_COMMAND command) const {
    const int selected = rules_->selected_rule();
    const int count = static_cast<int>(rules_->rules().size());
    switch (command) {
    case RULE_MOVE_UP:
        return selected > 0;
    case RULE_MOVE_DOWN:
        return selected >= 0 && selected + 1 < count;
    case RULE_EXPORT:
    case RULE_CLEAR:
        return count > 0;
    case RULE_DELETE:
        return selected >= 0;
    case RULE_ADD:
    case RULE_IMPORT:
        return true;
    }
    return false;
}

void CSegmentRulesPage::show_context_menu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(RULE_ADD, ui_text("增加规则(&A)"));
    menu.AppendSeparator();
    menu.Append(RULE_MOVE_UP, ui_text("规则上移(&U)"));
    menu.Append(RULE_MOVE_DOWN, ui_text("规则下移(&D)"));
    menu.AppendSeparator();
    menu.Append(RULE_IMPORT, ui_text("导入规则(&I)"));
    menu.Append(RULE_EXPORT, ui_text("导出规则(&E)"));
    menu.AppendSeparator();
    menu.Append(RULE_DELETE, ui_text("删除规则(&R)"));
    menu.AppendSeparator();
    menu.Append(RULE_CLEAR, ui_text("清除规则(&C)"));
    for (const RULE_COMMAND command : {RULE_ADD, RULE_MOVE_UP, RULE_MOVE_DOWN, RULE_IMPORT, RULE_EXPORT, RULE_DELETE, RULE_CLEAR})
        menu.Enable(command, is_command_enabled(command));
    // The menu returns the chosen id here instead of sending a command event. The item ids are the
    // RULE_COMMAND values, so the id casts straight back; wxID_NONE means the menu was dismissed.
    const int chosen = rules_->body().GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        run_command(static_cast<RULE_COMMAND>(chosen));
}

// Checks again for callers other than the menu. move_rule() and delete_rule() rely on this for
// indexes within the list and do no check of their own.
void CSegmentRulesPage::run_command(RULE_COMMAND command) {
    if (!is_command_enabled(command))
        return;
    const int selected = rules_->selected_rule();
    switch (command) {
    case RULE_ADD:
        add_rule();
        break;
    case RULE_MOVE_UP:
        move_rule(selected, selected - 1);
        break;
    case RULE_MOVE_DOWN:
        move_rule(selected, selected + 1);
        break;
    case RULE_IMPORT:
        import_rules();
        break;
    case RULE_EXPORT:
        export_rules();
        break;
    case RULE_DELETE:
        delete_rule();
        break;
    case RULE_CLEAR:
        clear_rules();
        break;
    }
}

// Every edit of the vector ends here: the flag makes hand_back() store it, and the refresh brings
// the grid in line with the new number of rows.
void CSegmentRulesPage::mark_changed() {
    changed_ = true;
    rules_->refresh();
}

void CSegmentRulesPage::add_rule() {
    SEGMENT_RULE rule;
    rule.break_sentence = 1;
    CSegmentRuleDialog dialog(this, rule, u"增加规则");
    if (dialog.ShowModal() != wxID_OK)
        return;
    rules_->rules().push_back(dialog.rule());
    mark_changed();
}

void CSegmentRulesPage::edit_rule(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rules_->rules().size())
        return;
    SEGMENT_RULE& stored = rules_->rules()[static_cast<std::size_t>(row)];
    CSegmentRuleDialog dialog(this, stored, u"修改规则");
    // OK without a real change leaves changed_ alone, so the rules are not handed back for
    // nothing.
    if (dialog.ShowModal() != wxID_OK || dialog.rule() == stored)
        return;
    stored = dialog.rule();
    mark_changed();
}

void CSegmentRulesPage::move_rule(int from, int to) {
    std::swap(rules_->rules()[static_cast<std::size_t>(from)], rules_->rules()[static_cast<std::size_t>(to)]);
    // The current row follows the moved rule, so repeating the command carries the same rule
    // further.
    rules_->model().set_current_row(to, false, true, true);
    mark_changed();
}

void CSegmentRulesPage::import_rules() {
    std::filesystem::path file;
    if (!grid::show_open_file_dialog(rule_file_request(u"导入规则"), file))
        return;
    // Reads straight into the working copy, which a failed import leaves as it was; a successful
    // one replaces the rules instead of adding to them.
    if (const std::string error = import_rule_file(file, rules_->rules()); !error.empty()) {
        show_settings_error(this, error, import_caption);
        return;
    }
    rules_->model().set_current_row(-1, false, true, false);
    mark_changed();
}

// Writes the working copy, including edits not yet handed back. It changes no rule, so the page is
// not marked.
void CSegmentRulesPage::export_rules() {
    std::filesystem::path file;
    if (!grid::show_save_file_dialog(rule_file_request(u"导出规则"), file))
        return;
    if (const std::string error = export_rule_file(file, rules_->rules()); !error.empty())
        show_save_error(this, error, export_caption);
}

void CSegmentRulesPage::delete_rule() {
    if (!confirm(this, "确认删除所选的记录?"))
        return;
    const int selected = rules_->selected_rule();
    rules_->rules().erase(rules_->rules().begin() + selected);
    mark_changed();
}

void CSegmentRulesPage::clear_rules() {
    if (!confirm(this, "确认清除所有规则?"))
        return;
    rules_->rules().clear();
    rules_->model().set_current_row(-1, false, true, false);
    mark_changed();
}

}  // namespace qelt

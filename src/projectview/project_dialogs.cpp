/*
 * Builds the two-list dialogs of the project window and the functions that run them modally.
 * CPairChoiceDlg holds the layout and the OK check, and its two subclasses supply only texts,
 * entries and preselected rows. A choice travels as a row number: on_ok stores both rows once they
 * pass, and the callers turn them into language codes or hand them back as indices. The lists must
 * therefore keep the order of the table or vector they were filled from.
 */
#include "projectview/project_dialogs.h"

#include "grid/wx_text.h"
#include "projectview/project_dialog_rules.h"
#include "projectview/project_window.h"
#include "widgets/dialog_buttons.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace qelt {

namespace {

constexpr int SOURCE_LIST_ID = 10001;
constexpr int TARGET_LIST_ID = 10002;

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// The parent window owns the list. The row is selected after the entries are appended, since it
// must exist by then.
wxChoice* entry_list(wxWindow* parent, int id, const std::vector<wxString>& entries, int selected_row) {
    auto* list = new wxChoice(parent, id);
    for (const wxString& entry : entries) list->Append(entry);
    list->SetSelection(selected_row);
    return list;
}

// Kept in table order, because the selected row later indexes PROJECT_LANGUAGE_TABLE directly.
std::vector<wxString> project_language_names() {
    std::vector<wxString> names;
    for (const PROJECT_LANGUAGE_ROW& row : PROJECT_LANGUAGE_TABLE) names.push_back(ui(row.name));
    return names;
}

std::vector<wxString> code_entries(const std::vector<std::u16string>& codes) {
    std::vector<wxString> entries;
    for (const std::u16string& code : codes) entries.push_back(grid::to_wx(code));
    return entries;
}

}  // namespace

// The message is kept as a view and not copied, so its text has to outlive the dialog; the
// subclasses here pass literals and a constant.
CPairChoiceDlg::CPairChoiceDlg(wxWindow* parent, const TEXTS& texts, const std::vector<wxString>& entries,
                               int source_row, int target_row)
    : wxDialog(parent, wxID_ANY, ui(texts.caption)), same_entry_message_(texts.same_entry_message) {
    source_ = entry_list(this, SOURCE_LIST_ID, entries, source_row);
    target_ = entry_list(this, TARGET_LIST_ID, entries, target_row);
    auto* rows = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    rows->AddGrowableCol(1);
    rows->Add(new wxStaticText(this, wxID_ANY, ui(texts.source_label)), wxSizerFlags().CentreVertical());
    rows->Add(source_, wxSizerFlags().Expand());
    rows->Add(new wxStaticText(this, wxID_ANY, ui(texts.target_label)), wxSizerFlags().CentreVertical());
    rows->Add(target_, wxSizerFlags().Expand());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, wxSizerFlags().Expand().Border(wxALL, FromDIP(12)));
    column->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(12)));
    column->Add(widgets::ok_cancel_buttons(*this, true), wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    // Sets only the width; -1 keeps the height the sizer has just fitted.
    SetSize(FromDIP(wxSize(330, -1)).x, -1);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &CPairChoiceDlg::on_ok, this, wxID_OK);
}

void CPairChoiceDlg::on_ok(wxCommandEvent&) {
    const int source_row = source_->GetSelection();
    const int target_row = target_->GetSelection();
    // With no selection in one of the lists OK does nothing and the dialog stays open.
    if (source_row < 0 || target_row < 0) return;
    // Compares rows, not texts, so two entries that read alike in different rows would be
    // accepted.
    if (source_row == target_row) {
        show_error(this, same_entry_message_, GetTitle().utf8_string());
        return;
    }
    // Written only after both checks, so source_row() and target_row() stay -1 until OK succeeds.
    source_row_ = source_row;
    target_row_ = target_row;
    EndModal(wxID_OK);
}

CProjectSettingsDlg::CProjectSettingsDlg(wxWindow* parent, std::string_view caption)
    : CPairChoiceDlg(parent, {caption, "原文语言:", "译文语言:", SAME_LANGUAGES_MESSAGE}, project_language_names(),
                     DEFAULT_SOURCE_ROW, DEFAULT_TARGET_ROW) {
    SetName("QELT_ProjectSettingsDialog");
}

// 0 stands for no confirmed choice, since the row is -1 before OK. Confirming the preselected
// source row 1 gives 2.
std::uint16_t CProjectSettingsDlg::source_language() const {
    return source_row() < 0 ? 0 : PROJECT_LANGUAGE_TABLE[source_row()].language;
}

std::uint16_t CProjectSettingsDlg::target_language() const {
    return target_row() < 0 ? 0 : PROJECT_LANGUAGE_TABLE[target_row()].language;
}

CSelectLanguageCodeDlg::CSelectLanguageCodeDlg(wxWindow* parent, const std::vector<std::u16string>& codes, int source,
                                               int target)
    : CPairChoiceDlg(parent, {"选择编码", "原文编码:", "译文编码:", "原文和译文的编码相同。"}, code_entries(codes), source,
                     target) {
    SetName("QELT_LanguageCodeDialog");
}

// The indices are overwritten only after OK; on cancel the caller keeps the ones it passed in.
bool choose_tmx_language_codes(const std::vector<std::u16string>& codes, int& source, int& target) {
    CSelectLanguageCodeDlg dialog(wxGetActiveWindow(), codes, source, target);
    if (dialog.ShowModal() != wxID_OK) return false;
    source = dialog.source_row();
    target = dialog.target_row();
    return true;
}

std::optional<LANGUAGE_PAIR> show_project_settings_dialog(std::string_view caption) {
    CProjectSettingsDlg dialog(wxGetActiveWindow(), caption);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return LANGUAGE_PAIR{dialog.source_language(), dialog.target_language()};
}

std::optional<std::string> query_new_project_settings(bool alignment) {
    CProjectSettingsDlg dialog(wxGetActiveWindow(), alignment ? "新建对齐项目" : "新建翻译项目");
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::string_view message;
    // The message is left unread: the dialog has already refused equal or missing rows, so two
    // different rows of the table arrive here and an argument comes back.
    return new_project_argument(dialog.source_row(), dialog.target_row(), message);
}

}  // namespace qelt

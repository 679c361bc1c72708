/*
 * Asks for a name in a small modal dialog, worded for a file or a folder by its kind. The two
 * public functions share one runner, which shows the dialog and copies the name out. The OK
 * handler passes the text through the trimming check and closes the dialog only if something is
 * left.
 */
#include "widgets/name_dialog.h"

#include "grid/wx_text.h"
#include "project/text_file.h"
#include "widgets/dialog_buttons.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt::widgets {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

}  // namespace

// Blanks inside the name stay: " a b " gives "a b". The result is a copy that doesn't depend on
// the entered text's buffer.
std::optional<std::u16string> accepted_name(std::u16string_view entered) {
    const std::u16string_view name = trim_spaces_w(entered);
    if (name.empty()) return std::nullopt;
    return std::u16string(name);
}

CNameDlg::CNameDlg(wxWindow* parent, KIND kind, std::string_view caption, std::u16string_view name)
    : wxDialog(parent, wxID_ANY, ui(caption)), kind_(kind) {
    SetName(kind == KIND::file ? "QELT_FileNameDialog" : "QELT_FolderNameDialog");
    edit_ = new wxTextCtrl(this, ID_NAME_EDIT, grid::to_wx(name), wxDefaultPosition, FromDIP(wxSize(240, -1)));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, ui(kind == KIND::file ? "文件名称:" : "文件夹名称:")),
             wxSizerFlags().CentreVertical().Border(wxRIGHT, FromDIP(6)));
    row->Add(edit_, wxSizerFlags(1).Expand());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, wxSizerFlags().Expand().Border(wxALL, FromDIP(10)));
    column->Add(ok_cancel_buttons(*this, false, true), wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();
    // The handler doesn't skip the event, so wxDialog's own OK handling never runs and the dialog
    // stays open until on_ok ends it.
    Bind(wxEVT_BUTTON, &CNameDlg::on_ok, this, wxID_OK);
}

void CNameDlg::on_ok(wxCommandEvent&) {
    const std::optional<std::u16string> accepted = accepted_name(grid::from_wx(edit_->GetValue()));
    if (!accepted) {
        wxMessageBox(ui(kind_ == KIND::file ? FILE_NAME_MISSING : FOLDER_NAME_MISSING), GetTitle(), wxOK | wxICON_ERROR,
                     this);
        // The dialog stays open with the cursor back in the box for another try.
        edit_->SetFocus();
        return;
    }
    name_ = *accepted;
    EndModal(wxID_OK);
}

namespace {

// The caller's string fills the box and is written only after OK, so cancelling leaves it
// unchanged.
bool run_name_dialog(CNameDlg::KIND kind, std::u16string& name, std::string_view caption) {
    CNameDlg dialog(wxGetActiveWindow(), kind, caption, name);
    if (dialog.ShowModal() != wxID_OK) return false;
    name = dialog.name();
    return true;
}

}  // namespace

bool show_file_name_dialog(std::u16string& name, std::string_view caption) {
    return run_name_dialog(CNameDlg::KIND::file, name, caption.empty() ? "文件名称" : caption);
}

bool show_folder_name_dialog(std::u16string& name, std::string_view caption) {
    return run_name_dialog(CNameDlg::KIND::folder, name, caption);
}

}  // namespace qelt::widgets

/*
 * Builds the option dialog from the boxes that import_option_boxes gives for the document kind and
 * turns the ticks into a bit word. The ids carry the link: a check box is created with its
 * option's id, and option_word hands the ids of the ticked ones to import_option_word together
 * with the same kind. ask_import_options runs the dialog and merges the bits only after OK.
 */
#include "projectview/import_option_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace qelt {

CImportOptionDlg::CImportOptionDlg(wxWindow* parent, IMPORT_KIND kind)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("导入选项")), kind_(kind) {
    auto* grid = new wxGridSizer(2, FromDIP(wxSize(12, 8)));
    for (const IMPORT_OPTION_BOX& box : import_option_boxes(kind)) {
        auto* check = new wxCheckBox(this, box.id, wxString::FromUTF8(box.text.data(), box.text.size()));
        // The dialog owns the check boxes as their parent window; boxes_ only borrows them for
        // option_word.
        boxes_.push_back(check);
        grid->Add(check);
    }
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, wxString::FromUTF8("确定")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8("取消")));
    // Realize lays the buttons out in the platform's order, so it has to follow both AddButton
    // calls.
    buttons->Realize();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, wxSizerFlags().Border(wxALL, FromDIP(12)).Expand());
    column->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(12)));
    column->Add(buttons, wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();
}

std::uint32_t CImportOptionDlg::option_word() const {
    std::vector<int> ticked;
    for (const wxCheckBox* box : boxes_)
        if (box->IsChecked()) ticked.push_back(box->GetId());
    return import_option_word(kind_, ticked);
}

bool ask_import_options(wxWindow* parent, IMPORT_KIND kind, std::uint32_t& word) {
    CImportOptionDlg dialog(parent, kind);
    if (dialog.ShowModal() != wxID_OK) return false;
    word |= dialog.option_word();
    return true;
}

}  // namespace qelt

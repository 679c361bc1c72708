/*
 * Offers a list of texts in a modal dialog and returns the one picked. Rows are appended in the
 * order of the items, so a row number is also an index into them, and the row after them stands
 * for an empty choice. The OK button and a double click both go through take_selection(), which
 * must store the result before the dialog ends.
 */
#include "settingsview/selection_dialog.h"

#include "grid/wx_text.h"
#include "settingsview/settings_sheet.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

namespace qelt {

CSimpleSelectionDlg::CSimpleSelectionDlg(wxWindow* parent, std::vector<std::string> items, const std::u16string& title,
                                         const std::string& current)
    : wxDialog(parent, wxID_ANY, grid::to_wx(title)), items_(std::move(items)) {
    list_ = new wxListBox(this, 10001, wxDefaultPosition, wxSize(FromDIP(320), FromDIP(240)), 0, nullptr,
                          wxLB_SINGLE | wxLB_NEEDED_SB);
    int selected = -1;
    // If `current` occurs twice, the later row is selected. If it is not among the items, nothing
    // is selected.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        list_->Append(grid::utf8_to_wx(items_[i]));
        if (items_[i] == current)
            selected = static_cast<int>(i);
    }
    list_->Append(wxString());
    auto* ok = new wxButton(this, wxID_OK, ui_text("确定(&O)"));
    ok->SetDefault();
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, ui_text("取消(&C)")));
    buttons->Realize();
    if (selected >= 0)
        list_->SetSelection(selected);
    else
        ok->Disable();
    list_->Bind(wxEVT_LISTBOX, [ok](wxCommandEvent&) { ok->Enable(); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (take_selection())
            EndModal(wxID_OK);
    });
    Bind(wxEVT_BUTTON, &CSimpleSelectionDlg::on_ok, this, wxID_OK);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(10)));
    layout->Add(buttons, wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10)));
    SetSizerAndFit(layout);
    CentreOnParent();
}

// With three items, rows 0 to 2 give their texts and row 3 gives an empty string. Without a
// selection the result is left alone and the dialog stays open.
bool CSimpleSelectionDlg::take_selection() {
    const int row = list_->GetSelection();
    if (row == wxNOT_FOUND)
        return false;
    result_ = static_cast<std::size_t>(row) < items_.size() ? items_[static_cast<std::size_t>(row)] : std::string();
    return true;
}

void CSimpleSelectionDlg::on_ok(wxCommandEvent&) {
    if (take_selection())
        EndModal(wxID_OK);
    else
        list_->SetFocus();
}

// Keep the two empty cases apart: no value means the dialog was cancelled, while an empty string
// is a deliberate choice of the last row.
std::optional<std::string> select_from_list(wxWindow* parent, const std::vector<std::string>& items,
                                            const std::u16string& title, const std::string& current) {
    CSimpleSelectionDlg dialog(parent, items, title, current);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.result();
}

}  // namespace qelt

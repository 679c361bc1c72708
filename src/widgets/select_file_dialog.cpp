/*
 * Shows a folder's data files as a list with check boxes and hands back the ticked ones. The
 * constructor fills the list and files_ side by side, so a row number is also an index into
 * files_, and ticked_files relies on that to turn ticks into file pointers. select_data_files runs
 * the dialog modally and reads the ticks while the dialog still exists.
 */
#include "widgets/select_file_dialog.h"

#include <string>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "grid/wx_text.h"
#include "project/base_file.h"
#include "project/data_file.h"
#include "widgets/dialog_buttons.h"

namespace qelt::widgets {

namespace {

// In device-independent pixels; scaled with FromDIP before use.
constexpr int COUNT_COLUMN_WIDTH = 80;

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

}  // namespace

CSelectFileDialog::CSelectFileDialog(wxWindow* parent, const CFolder& folder)
    : wxDialog(parent, wxID_ANY, ui("选择文件")) {
    list_ = new wxListCtrl(this, LIST_ID, wxDefaultPosition, FromDIP(wxSize(520, 280)),
                           wxLC_REPORT | wxBORDER_SUNKEN);
    list_->EnableCheckBoxes();
    const int scroll_bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_);
    const int count_width = FromDIP(COUNT_COLUMN_WIDTH);
    // The name column takes what is left, with room kept for a vertical scroll bar: a client width
    // of 520, a bar of 16 and a count column of 80 leave 424.
    list_->AppendColumn(ui("文件名称"), wxLIST_FORMAT_LEFT, list_->GetClientSize().x - scroll_bar - count_width);
    list_->AppendColumn(ui("句子数"), wxLIST_FORMAT_RIGHT, count_width);
    // Only the folder's own documents: sub-folders and alignment files are passed over.
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        // The cast below is valid only for this kind of node.
        if (child->kind != NODE_DATA_FILE) continue;
        auto& file = static_cast<CDataFile&>(*child);
        const long row = list_->InsertItem(list_->GetItemCount(), grid::to_wx(file.name));
        list_->SetItem(row, 1, wxString::Format("%zu", file.records.size()));
        // Borrowed from the folder, which keeps ownership. Rows are appended and pushed together;
        // sorting or removing rows alone would pair ticks with the wrong files.
        files_.push_back(&file);
    }

    auto* ok = new wxButton(this, wxID_OK, with_access_key(ui("确定"), 'O'));
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, SELECT_ALL_ID, with_access_key(ui("全选"), 'A')));
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(8)));
    column->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();
    // Without a cancel button the toolkit would end the dialog through "确定" on Escape and on the
    // close box; no escape button lets the close box end it with wxID_CANCEL, Escape is handled below.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_BUTTON, &CSelectFileDialog::on_select_all, this, SELECT_ALL_ID);
    Bind(wxEVT_CHAR_HOOK, &CSelectFileDialog::on_char_hook, this);
}

std::vector<CDataFile*> CSelectFileDialog::ticked_files() const {
    std::vector<CDataFile*> ticked;
    for (std::size_t row = 0; row < files_.size(); ++row) {
        if (list_->IsItemChecked(static_cast<long>(row))) ticked.push_back(files_[row]);
    }
    return ticked;
}

void CSelectFileDialog::on_select_all(wxCommandEvent&) {
    for (long row = 0; row < list_->GetItemCount(); ++row) list_->CheckItem(row, true);
}

// The hook sees keys before the focused control does, so Escape works from the list as well; other
// keys are passed on.
void CSelectFileDialog::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

std::size_t select_data_files(wxWindow* owner, const CFolder& folder, std::vector<CDataFile*>& chosen) {
    chosen.clear();
    CSelectFileDialog dialog(owner, folder);
    // A result of 0 can also mean that the dialog was confirmed with nothing ticked.
    if (dialog.ShowModal() != wxID_OK) return 0;
    chosen = dialog.ticked_files();
    return chosen.size();
}

}  // namespace qelt::widgets

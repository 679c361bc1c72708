#pragma once
// Lets the user tick some of the documents directly inside one project folder, for the commands
// that work on several documents at once (project terms of a folder, the analyses).

#include <cstddef>
#include <vector>

#include <wx/dialog.h>

class wxListCtrl;

namespace qelt {
class CDataFile;
class CFolder;
}  // namespace qelt

namespace qelt::widgets {

// "选择文件": one row per data file of the folder (name, number of units), unticked at first;
// "全选" ticks every row; "确定" ends with wxID_OK, Escape and the close box with wxID_CANCEL.
class CSelectFileDialog final : public wxDialog {
public:
    static constexpr int LIST_ID = 10001;
    static constexpr int SELECT_ALL_ID = 10002;

    // The folder and its files must not change while the dialog is open.
    CSelectFileDialog(wxWindow* parent, const CFolder& folder);

    // The files of the ticked rows, in row order.
    std::vector<CDataFile*> ticked_files() const;
    wxListCtrl& list() const { return *list_; }

private:
    void on_select_all(wxCommandEvent& event);
    void on_char_hook(wxKeyEvent& event);

    wxListCtrl* list_;
    std::vector<CDataFile*> files_;
};

// Shows the dialog; `chosen` is emptied and, when the user presses "确定", receives the ticked
// files in row order. Returns their number, 0 when cancelled.
std::size_t select_data_files(wxWindow* owner, const CFolder& folder, std::vector<CDataFile*>& chosen);

}  // namespace qelt::widgets

#pragma once
// A small modal list to pick one text from, with an empty last row that means "none".

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <vector>

class wxListBox;

namespace qelt {

class CSimpleSelectionDlg final : public wxDialog {
public:
    CSimpleSelectionDlg(wxWindow* parent, std::vector<std::string> items, const std::u16string& title,
                        const std::string& current);

    // After OK: the chosen item, empty for the last row.
    const std::string& result() const { return result_; }
    wxListBox* list() const { return list_; }

private:
    bool take_selection();
    void on_ok(wxCommandEvent& event);

    std::vector<std::string> items_;
    std::string result_;
    wxListBox* list_;
};

// The chosen text after "确定", none after "取消".
std::optional<std::string> select_from_list(wxWindow* parent, const std::vector<std::string>& items,
                                            const std::u16string& title, const std::string& current);

}  // namespace qelt

#pragma once
// The name of a new or renamed document or folder: one text box, refused while it holds only
// white space, trimmed otherwise.

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <string_view>

class wxTextCtrl;

namespace qelt::widgets {

inline constexpr int ID_NAME_EDIT = 1001;
inline constexpr std::string_view FILE_NAME_MISSING = "文件名称未输入。";
inline constexpr std::string_view FOLDER_NAME_MISSING = "文件夹名称未输入。";

// The name as entered, without spaces, tabs, CR and LF at either end; none when nothing is left.
std::optional<std::u16string> accepted_name(std::u16string_view entered);

// Asks a document's or folder's name; OK refuses a name of only white space and trims the rest.
class CNameDlg final : public wxDialog {
public:
    enum class KIND { file, folder };
    CNameDlg(wxWindow* parent, KIND kind, std::string_view caption, std::u16string_view name);

    std::u16string name() const { return name_; }

private:
    void on_ok(wxCommandEvent& event);

    KIND kind_;
    wxTextCtrl* edit_;
    std::u16string name_;
};

// Runs the dialog over the active window with the name shown and replaces it on OK; true for OK.
// The file caption defaults to "文件名称".
bool show_file_name_dialog(std::u16string& name, std::string_view caption = {});
bool show_folder_name_dialog(std::u16string& name, std::string_view caption);

}  // namespace qelt::widgets

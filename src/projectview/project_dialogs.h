#pragma once
// The small dialogs of the project window: the name of a document or folder, and the languages of
// a new project or of a dictionary.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

namespace qelt {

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

// Runs the dialog with the name shown and replaces it on OK; true for OK. The file caption
// defaults to "文件名称".
bool show_file_name_dialog(std::u16string& name, std::string_view caption = {});
bool show_folder_name_dialog(std::u16string& name, std::string_view caption);

// The source and target languages of a project: "英语" → "简体中文" when it opens; the same
// language twice is refused.
class CProjectSettingsDlg final : public wxDialog {
public:
    CProjectSettingsDlg(wxWindow* parent, std::string_view caption);

    std::uint16_t source_language() const { return source_language_; }
    std::uint16_t target_language() const { return target_language_; }

private:
    void on_ok(wxCommandEvent& event);

    wxChoice* source_;
    wxChoice* target_;
    std::uint16_t source_language_ = 0;
    std::uint16_t target_language_ = 0;
};

struct LANGUAGE_PAIR {
    std::uint16_t source;
    std::uint16_t target;
};
// The chosen languages; none when cancelled.
std::optional<LANGUAGE_PAIR> show_project_settings_dialog(std::string_view caption);
// The languages of a new translation or alignment project as its start argument ("src=2&tar=1");
// none when cancelled.
std::optional<std::string> query_new_project_settings(bool alignment);

}  // namespace qelt

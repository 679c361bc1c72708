#pragma once
// The small dialogs of the project window: the languages of a new project or of a dictionary, and
// the codes of a TMX file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/dialog.h>

class wxChoice;

namespace qelt {

// Two drop-down lists over the same entries, one for the source side and one for the target
// side; OK refuses the same entry on both sides with the dialog's message.
class CPairChoiceDlg : public wxDialog {
public:
    struct TEXTS {
        std::string_view caption;
        std::string_view source_label;
        std::string_view target_label;
        std::string_view same_entry_message;
    };
    CPairChoiceDlg(wxWindow* parent, const TEXTS& texts, const std::vector<wxString>& entries, int source_row,
                   int target_row);

    int source_row() const { return source_row_; }
    int target_row() const { return target_row_; }

private:
    void on_ok(wxCommandEvent& event);

    std::string_view same_entry_message_;
    wxChoice* source_;
    wxChoice* target_;
    int source_row_ = -1;
    int target_row_ = -1;
};

// The source and target languages of a project: "英语" → "简体中文" when it opens; the same
// language twice is refused.
class CProjectSettingsDlg final : public CPairChoiceDlg {
public:
    CProjectSettingsDlg(wxWindow* parent, std::string_view caption);

    std::uint16_t source_language() const;
    std::uint16_t target_language() const;
};

// Which of a TMX file's language codes are the source and the target ("选择编码").
class CSelectLanguageCodeDlg final : public CPairChoiceDlg {
public:
    CSelectLanguageCodeDlg(wxWindow* parent, const std::vector<std::u16string>& codes, int source, int target);
};

// The user's choice of a TMX file's codes: the preselected indices in, the chosen ones out; false
// when cancelled.
bool choose_tmx_language_codes(const std::vector<std::u16string>& codes, int& source, int& target);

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

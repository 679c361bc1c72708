#pragma once
// "清除指定译文": the note text and how notes must relate to it. OK asks to confirm the choice;
// only Yes ends the dialog, No and Cancel leave it open for another choice.

#include <string>

#include <wx/dialog.h>

#include "projectview/translation_clearing.h"

class wxRadioButton;
class wxTextCtrl;

namespace qelt {

inline constexpr int ID_CLEAR_NOTE = 1001;
inline constexpr int ID_CLEAR_STARTS_WITH = 1002;
inline constexpr int ID_CLEAR_ENDS_WITH = 1003;
inline constexpr int ID_CLEAR_CONTAINS = 1004;
inline constexpr int ID_CLEAR_EMPTY_NOTE = 1005;
inline constexpr int ID_CLEAR_ALL = 1006;

class CClearTranslationDlg final : public wxDialog {
public:
    explicit CClearTranslationDlg(wxWindow* parent);

    CLEAR_MODE mode() const { return mode_; }
    // The trimmed note text (UTF-8) the mode compares with.
    const std::string& note_text() const { return note_text_; }

private:
    void on_ok(wxCommandEvent& event);
    CLEAR_MODE chosen_mode() const;

    wxTextCtrl* note_;
    wxRadioButton* modes_[5];
    CLEAR_MODE mode_ = CLEAR_MODE::starts_with;
    std::string note_text_;
};

}  // namespace qelt

#pragma once
// The question of the text import of the project dictionary: which separator splits a line into
// source and translation, whether its last occurrence counts, and which column is the source.

#include <string>

#include <wx/dialog.h>

#include "dictionary/dictionary_transfer.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace qelt {

inline constexpr int ID_SEPARATOR_FIELD = 10001;
inline constexpr int ID_LAST_OCCURRENCE = 10002;
inline constexpr int ID_POSITION_AUTOMATIC = 10003;
inline constexpr int ID_POSITION_SOURCE_FIRST = 10004;
inline constexpr int ID_POSITION_TRANSLATION_FIRST = 10005;

class CGetSpliterDlg : public wxDialog {
public:
    // Shows the proposed separator and last-occurrence flag; "自动识别" starts selected.
    CGetSpliterDlg(wxWindow* parent, const std::u16string& separator, bool last_occurrence);

    const std::u16string& separator() const { return separator_; }
    bool last_occurrence() const { return last_occurrence_; }
    SOURCE_POSITION position() const { return position_; }

private:
    void on_ok(wxCommandEvent& event);
    // Tab is typed into the field, so that a tab can be the separator; Shift+Tab still moves on.
    void on_field_key(wxKeyEvent& event);

    wxTextCtrl* field_;
    wxCheckBox* last_box_;
    wxRadioButton* source_first_;
    wxRadioButton* translation_first_;
    std::u16string separator_;
    bool last_occurrence_;
    SOURCE_POSITION position_ = SOURCE_POSITION::automatic;
};

// Runs the dialog over the active window with the proposal; true with the user's answers after
// "确定", false (the values keep the proposal) after "取消".
bool ask_text_separator(std::string& separator, bool& last_occurrence, SOURCE_POSITION& position);

}  // namespace qelt

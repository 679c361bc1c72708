#pragma once
// The one-line question of the program: a caption, a label and a text box. Used to name things
// (commands, a nickname); a caller's check may refuse a name while the dialog stays open.

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <string_view>

class wxTextCtrl;

namespace qelt::widgets {

inline constexpr int ID_SIMPLE_TEXT_EDIT = 1001;

// Gets the candidate text, already trimmed, and may rewrite it in place; returns why it is
// refused, empty to accept it.
using SIMPLE_TEXT_VALIDATOR = std::function<std::u16string(std::u16string& text)>;

enum SIMPLE_TEXT_RESULT : int {
    SIMPLE_TEXT_CANCELLED = 0,
    SIMPLE_TEXT_UNCHANGED = 1,  // confirmed, and equal to the text handed in
    SIMPLE_TEXT_CHANGED = 2,    // confirmed with another text
};

class CGetSimpleTextDlg final : public wxDialog {
public:
    CGetSimpleTextDlg(wxWindow* parent, std::u16string_view caption, std::u16string_view label,
                      std::u16string_view text, SIMPLE_TEXT_VALIDATOR validator);

    // The confirmed text, trimmed and as the check left it.
    const std::u16string& text() const { return text_; }

private:
    void on_ok(wxCommandEvent& event);

    wxTextCtrl* edit_;
    SIMPLE_TEXT_VALIDATOR validator_;
    std::u16string text_;
};

// Asks over the active window with `text` as the starting content; on confirmation `text` holds
// the final text. Refusals of the validator are shown in a box with the dialog's caption.
SIMPLE_TEXT_RESULT get_simple_text(std::u16string& text, std::u16string_view caption, std::u16string_view label,
                                   SIMPLE_TEXT_VALIDATOR validator = {});

}  // namespace qelt::widgets

#pragma once
// "修改原文": the translator corrects the source of the current unit, or brings back the
// document's own text with "恢复原文". The editor takes neither Tab nor Enter: a source is one
// line, Tab moves on to the buttons and Enter confirms.

#include <cstdint>
#include <string>

#include <wx/dialog.h>

class wxButton;
class wxFont;
class wxStyledTextCtrl;

namespace qelt {

inline constexpr int ID_RESTORE_SOURCE = 1001;

// The editor's default style takes the font's face, size, weight and character set.
void set_editor_font(wxStyledTextCtrl& editor, const wxFont& font);

enum class PATCH_MODE : std::uint8_t { restore = 0, patch = 1 };

class CGetPatchTextDialog final : public wxDialog {
public:
    // The current text is the unit's present source; "恢复原文" is offered for a corrected unit.
    CGetPatchTextDialog(wxWindow* parent, std::string current_text, const wxFont& font, bool patched);

    // After OK: whether something is to change, and what.
    bool accepted() const { return accepted_; }
    PATCH_MODE mode() const { return mode_; }
    // The corrected source (mode patch).
    const std::string& text() const { return current_text_; }
    wxStyledTextCtrl* editor() const { return editor_; }

private:
    void on_ok(wxCommandEvent& event);
    void on_restore(wxCommandEvent& event);
    void on_editor_key(wxKeyEvent& event);

    wxStyledTextCtrl* editor_;
    wxButton* restore_;
    std::string current_text_;
    PATCH_MODE mode_;
    bool accepted_ = false;
};

}  // namespace qelt

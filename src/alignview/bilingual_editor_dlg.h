#pragma once
// "双语编辑": a resizable dialog in which the user types, pastes or corrects a source text above
// a target text, each in its own editor, before they become a new alignment file.

#include <string>

#include <wx/dialog.h>

class wxStyledTextCtrl;
class wxSplitterWindow;

namespace qelt {

class CBilanguageEditorDlg final : public wxDialog {
public:
    // Shows the texts; both are written back when the dialog closes, however it closes.
    CBilanguageEditorDlg(wxWindow* parent, std::string& source, std::string& target);

    wxStyledTextCtrl& source_editor() const { return *source_editor_; }
    wxStyledTextCtrl& target_editor() const { return *target_editor_; }
    wxSplitterWindow& splitter() const { return *splitter_; }

private:
    wxWindow* make_pane(wxWindow* parent, std::string_view title, const std::string& text, wxStyledTextCtrl*& editor);
    // The editors' texts without their trailing white space go back to the caller.
    void store_texts();
    void on_ok(wxCommandEvent& event);

    std::string& source_;
    std::string& target_;
    wxSplitterWindow* splitter_;
    wxStyledTextCtrl* source_editor_ = nullptr;
    wxStyledTextCtrl* target_editor_ = nullptr;
};

// Shows the dialog over the parent; true when the user confirmed. The texts hold the editors'
// texts afterwards either way.
bool edit_bilingual_texts(wxWindow* parent, std::string& source, std::string& target);

}  // namespace qelt

#pragma once
// "添加消息": the short message a reviewer or translator leaves on a sentence. Enter and Tab
// belong to the text; Ctrl+Enter confirms and Escape cancels.

#include <string>

#include <wx/dialog.h>

#include "grid/scintilla_edit.h"

namespace qelt {

class CAddMessageDialog : public wxDialog {
public:
    // The message text, in the interface font.
    class CSimpleTextEditor : public grid::CScintillaEditImpl {
    public:
        explicit CSimpleTextEditor(wxWindow* parent);
    };

    // Starts with the text (the writer's own last message, or nothing).
    CAddMessageDialog(wxWindow* parent, const std::string& text);

    // After "确定": the editor's text without blanks at either end.
    const std::string& text() const { return text_; }
    CSimpleTextEditor& editor() const { return *editor_; }

private:
    void on_ok();
    void on_char_hook(wxKeyEvent& event);

    CSimpleTextEditor* editor_;
    std::string text_;
};

}  // namespace qelt

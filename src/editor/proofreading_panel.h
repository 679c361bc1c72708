#pragma once
// The left side of the review panel: a toolbar (add a message, previous and next sentence, and
// approve in proofreading projects or accept the suggestion in revision projects) above the
// reviewer's comment on the current sentence.

#include <functional>
#include <string>
#include <string_view>

#include <wx/panel.h>

#include "grid/scintilla_edit.h"
#include "project/project_file.h"

class wxToolBar;

namespace qelt {

enum REVIEW_TOOL_ID : int {
    ID_REVIEW_ACCEPT = 1001,
    ID_REVIEW_PREVIOUS = 1002,
    ID_REVIEW_NEXT = 1003,
    ID_REVIEW_ADD_MESSAGE = 32871,
};

// The tip of a review tool with its key, "核准 (Alt+Shift+K)"; empty for another id.
std::string review_tool_tip(PROJECT_KIND kind, int id);
// The tool a key press stands for (Alt+Shift and a letter, Ctrl allowed too); 0 for none.
int review_tool_for_key(int key_code, bool alt, bool shift);
// The step of the sentence tools: one sentence back or on, with Ctrl to the previous or next
// sentence that has review notes and is not approved; 0 for another id.
int review_navigation_step(int id, bool ctrl);

class CTranslationProofreadingPanel : public wxPanel {
public:
    // The comment, in the interface font; typed red text stays red.
    class CProofreadingEditor : public grid::CScintillaEditImpl {
    public:
        explicit CProofreadingEditor(wxWindow* parent);
        // Replaces the text as a load: no undo, not modified, read-only as before.
        void set_text(std::string_view text) { load_text(text); }
    };

    CTranslationProofreadingPanel(wxWindow* parent, PROJECT_KIND kind);

    CProofreadingEditor& comment_editor() const { return *editor_; }
    wxToolBar& toolbar() const { return *toolbar_; }
    // Runs a tool as its button (with Ctrl held or not) or its key would.
    void run_tool(int id, bool ctrl);

    // Set by the owners; an empty one is skipped.
    std::function<void()> add_message;
    std::function<void()> accept;
    std::function<void(int step)> navigate;

private:
    void create_toolbar(PROJECT_KIND kind);
    void on_char_hook(wxKeyEvent& event);

    wxToolBar* toolbar_ = nullptr;
    CProofreadingEditor* editor_ = nullptr;
};

}  // namespace qelt

#pragma once
// The "大语言模型" tab beside the sentence editor: a top bar with the command box (" 指令: "),
// the settings and run-again buttons, the language-model view below it and the vertical engine
// toolbar along the right edge. The toolbar switches the view on, chooses its pane, applies the
// current answer to the sentence and moves the sentence editor.

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "editor/engine_toolbar.h"
#include "editor/llm_view.h"

class wxChoice;
class wxStaticText;

namespace qelt {

// The command box's width: what the panel leaves beside three buttons and the label, kept
// between twice and five times the label's width.
int command_box_width(int client_width, int button_width, int label_width);

class CLLMPanel : public wxPanel {
public:
    CLLMPanel(wxWindow* parent, CProjectFile& project, llm::CLLMEngineManager* manager);

    // The host's reach into the sentence editor, each may stay empty: apply_text replaces the
    // current translation (translation and revision projects); apply_texts takes the answer and
    // its translation for the current unit's review (proofreading projects); navigate moves the
    // editor (-1/1 previous/next unit, -2/2 previous/next untranslated one).
    struct HOST_CALLBACKS {
        std::function<void(const std::string& text)> apply_text;
        std::function<void(const std::string& answer, const std::string& translation)> apply_texts;
        std::function<void(int step)> navigate;
    };
    void set_callbacks(HOST_CALLBACKS callbacks);

    // A toolbar command; `ctrl` as held with the click.
    void on_command(int id, bool ctrl);
    // Works the command of a tool's key, wherever the key was pressed; false for any other key.
    bool run_key(const wxKeyEvent& event);
    // Fills the command box from the project's command list again, keeping the current command
    // when it is still there, else choosing the first.
    void reload_commands();
    // A double-clicked row's answer goes into the translation when the command makes one.
    void on_result_double_click(const std::string& content);

    CEngineToolBar& toolbar() const { return *toolbar_; }
    CEngineToolBar& top_tools() const { return *top_tools_; }
    wxChoice& command_box() const { return *command_box_; }
    CLLMView& view() const { return *view_; }

private:
    void lay_out();
    void on_command_selected();
    void copy_current_answer();
    void show_settings();

    CProjectFile& project_;
    llm::CLLMEngineManager* manager_;
    HOST_CALLBACKS callbacks_;
    std::vector<std::string> command_names_;
    CEngineToolBar* toolbar_;
    wxPanel* top_bar_;
    wxStaticText* label_;
    wxChoice* command_box_;
    CEngineToolBar* top_tools_;
    CLLMView* view_;
};

}  // namespace qelt

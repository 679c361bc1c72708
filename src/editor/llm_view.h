#pragma once
// The language-model view of the "大语言模型" tab: the answers the usable engines give to the
// current command for the current sentence, shown by one engine (editable, beside the engines'
// names) or by all of them in a grid. Answers arrive on the engines' workers and reach the panes
// only on the window thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <wx/panel.h>

#include "assistant/llm_command_conditions.h"
#include "editor/engine_result_panes.h"
#include "editor/llm_view_state.h"
#include "editor/prompt_variables.h"

namespace qelt {

class CProjectFile;

namespace llm {
class CLLMEngineManager;
}

class CLLMView : public wxPanel {
public:
    // Registers its answer callback with the manager (none: the view has no engines).
    CLLMView(wxWindow* parent, CProjectFile& project, llm::CLLMEngineManager* manager);
    // Unregisters first: once that returns no answer can reach the view.
    ~CLLMView() override;

    // The usable engines again, both panes rebuilt, and the command run again.
    void refresh_engines();
    // Empties both panes (the rows' errors stay).
    void clear_results();
    // The command of the command box; a new one runs at once.
    void select_command(std::string name);
    // Clears the shown pane, then runs the current command on the current sentence: only while
    // "启用" is on and the view is on screen (or ignore_visibility); force asks the engines
    // afresh instead of from their cache.
    void run_command(bool force, bool ignore_visibility);
    // Shows the grid of all engines (true) or the single engine, and runs again.
    void set_multiple_mode(bool multiple);
    // What would be applied: the grid's current row's answer (none for an error row or no
    // current row), or the single editor's text as the user left it (none while it shows an
    // error).
    std::optional<std::string> current_answer() const;
    // The current answer made a translation by the command's match and replacement; false when
    // the command makes none or it comes out empty.
    bool get_translation(std::string& text) const;

    // Fills the prompt variables of the moment; set by the host.
    PROMPT_VARIABLE_PROVIDER variable_provider;

    CLLMViewState& state() { return state_; }
    const CLLMViewState& state() const { return state_; }
    CSingleEngineView& single_pane() const { return *single_; }
    CMultipleEngineView& grid() const { return *grid_; }

    // Any thread (the engines' workers, under the manager's lock): stores and posts, nothing more.
    void on_llm_result(const std::string& code, std::uint32_t request_id, const char* error, const std::string& answer);

private:
    void reload_engines();
    void clear_shown_pane();
    void lay_out();

    CProjectFile& project_;
    llm::CLLMEngineManager* manager_;
    std::int32_t callback_id_ = 0;
    NON_TRANSLATABLE_TEST non_translatable_;
    CLLMViewState state_;
    CSingleEngineView* single_;
    CMultipleEngineView* grid_;
    std::unique_ptr<CPaneRepaints> repaints_;
};

}  // namespace qelt

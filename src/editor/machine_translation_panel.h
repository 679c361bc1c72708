#pragma once
// The machine-translation panel on the "机器翻译" tab: the result view (the single-engine pane or
// the grid of all engines) beside the engine toolbar. The view sends the current sentence, or its
// selected part, to the engine manager and shows the engines' answers as they come; the toolbar
// switches it on, chooses the pane and term replacement, copies or adds a result into the target
// editor and moves the sentence editor.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/panel.h>

#include "editor/engine_toolbar.h"
#include "editor/engine_result_panes.h"
#include "editor/mt_view_state.h"

namespace qelt {

class CProjectFile;

namespace mt {
class CMTEngineManager;
}

class CMachineTranslationView : public wxPanel {
public:
    // Registers its result callback with the manager (none: the view offers no engine).
    CMachineTranslationView(wxWindow* parent, CProjectFile& project, mt::CMTEngineManager* manager);
    // Unregisters first: once that returns no answer can reach the view.
    ~CMachineTranslationView() override;

    // The host writes the tagged text (state().tagged_text()) before it hands over the sentence.
    void set_source_sentence(std::string sentence);
    void set_selected_text(std::string text);
    // Empties the sentence, the selection and both panes' shown results.
    void clear();
    // Sends the current text; without force only while the view is on screen.
    void translate(bool force);
    // The engines for the project's languages again (after the engine settings changed).
    void reload_engines();
    // What the user sees: the focused grid row's translation, or the single pane's text (false
    // while it shows an error).
    bool get_current_translation(std::string& text) const;
    // Shows the grid (true) or the single pane, and translates again.
    void set_multiple_mode(bool multiple);

    CMTViewState& state() { return state_; }
    CSingleEngineView& single_pane() const { return *single_; }
    CMultipleEngineView& grid() const { return *grid_; }

private:
    // On an engine's worker, under the manager's lock: stores and posts, nothing more.
    void on_translation_result(const std::string& key, std::uint32_t request_id, const std::optional<std::string>& error,
                               const std::string& result);
    void lay_out();

    CProjectFile& project_;
    mt::CMTEngineManager* manager_;
    std::uint32_t callback_id_ = 0;
    CMTViewState state_;
    CSingleEngineView* single_;
    CMultipleEngineView* grid_;
    std::unique_ptr<CPaneRepaints> repaints_;
};

class CMachineTranslationPanel : public wxPanel {
public:
    CMachineTranslationPanel(wxWindow* parent, CProjectFile& project, mt::CMTEngineManager* manager);

    // The host's reach into the sentence editor. Copy and add come only in translation and
    // revision projects; their buttons are disabled without them.
    struct TARGET_CALLBACKS {
        std::function<void(const std::string& text)> copy_to_target;
        std::function<void(const std::string& text)> add_text;
        std::function<void(int step)> navigate;
    };
    void set_callbacks(TARGET_CALLBACKS callbacks);

    // A toolbar command; `ctrl` as held with the click (the sentence commands then go to units
    // without a translation).
    void on_command(int id, bool ctrl);
    // Works the command of a tool's key, wherever the key was pressed; false for any other key.
    bool run_key(const wxKeyEvent& event);

    CEngineToolBar& toolbar() const { return *toolbar_; }
    CMachineTranslationView& view() const { return *view_; }

private:
    void lay_out();
    void copy_current_translation();

    TARGET_CALLBACKS callbacks_;
    CEngineToolBar* toolbar_;
    CMachineTranslationView* view_;
};

}  // namespace qelt

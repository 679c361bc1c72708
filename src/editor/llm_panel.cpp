/*
 * Joins a command box, two toolbars and the answer view into one panel and routes clicks and keys
 * through on_command. Commands change the view or its state, or reach the sentence editor through
 * the host's callbacks, which may be empty. The command box mirrors command_names_ index for
 * index, so a selection is turned into a name there and handed to the view. Without a manager the
 * box stays unfilled and the settings do not open.
 */
#include "editor/llm_panel.h"

#include <algorithm>
#include <iterator>

#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "assistantview/llm_command_settings_dialog.h"
#include "grid/wx_text.h"
#include "llm/llm_engine_manager.h"
#include "project/project_file.h"

namespace qelt {

namespace {

constexpr int side_tools[] = {ID_ENGINE_ENABLE,           ID_ENGINE_COPY,     ID_ENGINE_ADD, ID_ENGINE_DISPLAY_MODE,
                              ID_ENGINE_TERM_REPLACEMENT, ID_ENGINE_PREVIOUS, ID_ENGINE_NEXT};
constexpr int top_tool_ids[] = {ID_ENGINE_SETTINGS, ID_ENGINE_RUN_AGAIN};
// Every command a key works: the side tools and the top bar's.
constexpr int keyed_tools[] = {ID_ENGINE_ENABLE,   ID_ENGINE_COPY, ID_ENGINE_DISPLAY_MODE, ID_ENGINE_PREVIOUS,
                               ID_ENGINE_NEXT,     ID_ENGINE_SETTINGS, ID_ENGINE_RUN_AGAIN};
constexpr int toolbar_edge = 4;
constexpr int bar_margin = 2;

}  // namespace

int command_box_width(int client_width, int button_width, int label_width) {
    // With a button of 30 and a label of 50, a client width of 300 leaves 300 - 90 - 50 - 16 =
    // 144, which is kept. A width of 600 leaves 444 and is cut to 250; 200 leaves 44 and is raised
    // to 100, even if that overruns the space.
    const int width = client_width - 3 * button_width - label_width - 16;
    return std::clamp(width, 2 * label_width, 5 * label_width);
}

// Members are initialised in the order the class declares them, and top_bar_ has to stand before
// the label, box and tools that take it as parent.
CLLMPanel::CLLMPanel(wxWindow* parent, CProjectFile& project, llm::CLLMEngineManager* manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      project_(project), manager_(manager), toolbar_(new CEngineToolBar(this, side_tools)),
      top_bar_(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_THEME)),
      label_(new wxStaticText(top_bar_, wxID_ANY, wxString::FromUTF8(" 指令: "))),
      command_box_(new wxChoice(top_bar_, wxID_ANY)),
      top_tools_(new CEngineToolBar(top_bar_, top_tool_ids, wxTB_HORIZONTAL)),
      view_(new CLLMView(this, project, manager)) {
    const wxFont gui_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    label_->SetFont(gui_font);
    command_box_->SetFont(gui_font);
    // Neither has a use here yet.
    toolbar_->EnableTool(ID_ENGINE_ADD, false);
    toolbar_->EnableTool(ID_ENGINE_TERM_REPLACEMENT, false);
    view_->grid().use_result = [this](const std::string& content) { on_result_double_click(content); };
    // A command event carries no modifier keys, so Ctrl is asked from the keyboard state at the
    // time of the click.
    const auto clicked = [this](wxCommandEvent& event) { on_command(event.GetId(), wxGetKeyState(WXK_CONTROL)); };
    toolbar_->Bind(wxEVT_TOOL, clicked);
    top_tools_->Bind(wxEVT_TOOL, clicked);
    command_box_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_command_selected(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Keys that work no command are skipped on, or the focused child would never receive them.
        if (!run_key(event))
            event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
    // Comes last because it fills the box and drives the view, which must both exist by then.
    reload_commands();
}

void CLLMPanel::set_callbacks(HOST_CALLBACKS callbacks) {
    callbacks_ = std::move(callbacks);
    // With neither way to apply an answer the copy tool is disabled, and that stops its key as
    // well, since run_key refuses disabled tools.
    toolbar_->EnableTool(ID_ENGINE_COPY, callbacks_.apply_text || callbacks_.apply_texts);
}

void CLLMPanel::lay_out() {
    const wxSize size = GetClientSize();
    const int button = toolbar_->bar_width();
    // The side toolbar takes its column first and the rest is laid out left of it: 600 wide with a
    // button of 30 gives 600 - 30 - 4 = 566. In a very narrow panel the position stops at 0.
    const int toolbar_x = std::max(0, size.GetWidth() - button - toolbar_edge);
    toolbar_->SetSize(toolbar_x, 0, button, size.GetHeight());
    const wxSize tools = top_tools_->GetBestSize();
    const wxSize label = label_->GetBestSize();
    // The tallest of the three sets the bar's height and the others are centred in it: heights 30,
    // 24 and 16 give 34, with the label starting at 9.
    const int bar_height = std::max({tools.GetHeight(), command_box_->GetBestSize().GetHeight(), label.GetHeight()}) +
                           2 * bar_margin;
    top_bar_->SetSize(0, 0, toolbar_x, bar_height);
    const int box_width = command_box_width(size.GetWidth(), button, label.GetWidth());
    label_->SetSize(0, (bar_height - label.GetHeight()) / 2, label.GetWidth(), label.GetHeight());
    const int box_height = command_box_->GetBestSize().GetHeight();
    command_box_->SetSize(label.GetWidth(), (bar_height - box_height) / 2, box_width, box_height);
    top_tools_->SetSize(label.GetWidth() + box_width + bar_margin, (bar_height - tools.GetHeight()) / 2,
                        tools.GetWidth(), tools.GetHeight());
    view_->SetSize(0, bar_height, toolbar_x, std::max(0, size.GetHeight() - bar_height));
}

bool CLLMPanel::run_key(const wxKeyEvent& event) {
    const auto run = [this](int id, bool ctrl) { on_command(id, ctrl); };
    // Both bars get the same id list; a key whose tool is not on the side bar comes back false
    // there and is tried on the top one.
    return toolbar_->run_key(event, keyed_tools, run) || top_tools_->run_key(event, keyed_tools, run);
}

void CLLMPanel::copy_current_answer() {
    // apply_text takes precedence: when it is set, apply_texts is not used, even if the view has
    // no translation to give.
    if (callbacks_.apply_text) {
        std::string text;
        if (view_->get_translation(text))
            callbacks_.apply_text(text);
        return;
    }
    if (!callbacks_.apply_texts)
        return;
    const std::optional<std::string> answer = view_->current_answer();
    // An empty answer is not passed on, so it cannot replace a review already written.
    if (answer && !answer->empty())
        callbacks_.apply_texts(*answer, view_->state().translation_of(*answer));
}

void CLLMPanel::show_settings() {
    if (manager_ == nullptr)
        return;
    wxWindow* owner = wxGetActiveWindow();
    CLLMCommandSettings dialog(owner != nullptr ? owner : wxGetTopLevelParent(this), manager_,
                               llm_command_list_of(project_.kind), view_->state().current_command());
    dialog.ShowModal();
}

void CLLMPanel::on_command(int id, bool ctrl) {
    switch (id) {
    case ID_ENGINE_ENABLE:
        // A check tool has already changed when the command arrives, by the click itself or by
        // run_key, so is_pressed gives the state wanted now.
        view_->state().set_enabled(toolbar_->is_pressed(id));
        if (view_->state().enabled())
            view_->run_command(false, false);
        break;
    case ID_ENGINE_COPY:
        copy_current_answer();
        break;
    case ID_ENGINE_DISPLAY_MODE:
        view_->set_multiple_mode(toolbar_->is_pressed(id));
        break;
    case ID_ENGINE_PREVIOUS:
    case ID_ENGINE_NEXT:
        if (callbacks_.navigate)
            callbacks_.navigate(navigation_step(id, ctrl));
        break;
    case ID_ENGINE_SETTINGS:
        show_settings();
        break;
    case ID_ENGINE_RUN_AGAIN:
        // The one call here that passes true first; switching on and reloading pass false.
        view_->run_command(true, false);
        break;
    default:
        break;
    }
}

void CLLMPanel::on_command_selected() {
    const int index = command_box_->GetSelection();
    // No selection is -1; it falls through to the empty command below.
    if (index >= 0 && static_cast<std::size_t>(index) < command_names_.size()) {
        view_->select_command(command_names_[static_cast<std::size_t>(index)]);
        return;
    }
    view_->select_command({});
}

void CLLMPanel::reload_commands() {
    if (manager_ == nullptr)
        return;
    command_names_.clear();
    manager_->get_command_names(command_names_, llm_command_list_of(project_.kind));
    command_box_->Clear();
    for (const std::string& name : command_names_)
        command_box_->Append(grid::utf8_to_wx(name));
    // An empty list also clears the view's command, which would otherwise name one that is gone.
    if (command_names_.empty()) {
        view_->select_command({});
        return;
    }
    const auto current = std::find(command_names_.begin(), command_names_.end(), view_->state().current_command());
    if (current == command_names_.end()) {
        // SetSelection sends no choice event, so the view has to be told of the new command
        // separately.
        command_box_->SetSelection(0);
        view_->select_command(command_names_.front());
        return;
    }
    command_box_->SetSelection(static_cast<int>(std::distance(command_names_.begin(), current)));
    // The view already holds this command, so it is run without being selected again.
    view_->run_command(false, false);
}

void CLLMPanel::on_result_double_click(const std::string& content) {
    const std::string translation = view_->state().translation_of(content);
    // The translation is empty when the answer yields none, and then the sentence stays untouched.
    if (!translation.empty() && callbacks_.apply_text)
        callbacks_.apply_text(translation);
}

}  // namespace qelt

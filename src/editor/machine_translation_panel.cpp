/*
 * Connects the machine-translation state with its two result panes and the toolbar beside them.
 * Changes of sentence, selection, engines or mode lead to translate, where the state sends the
 * text through the request sender and names the pane to clear or redraw. Results return on an
 * engine's worker to on_translation_result, which stores them and requests a repaint. The outer
 * panel turns tool clicks and keys into on_command calls and reaches the target editor only
 * through the host's callbacks.
 */
#include "editor/machine_translation_panel.h"

#include <iterator>

#include <wx/settings.h>
#include <wx/utils.h>

#include "grid/font_cache.h"
#include "mt/mt_engine_manager.h"
#include "project/language_variables.h"
#include "project/project_file.h"
#include "projectview/panel_layout.h"

namespace qelt {

namespace {

// The same list builds the toolbar and limits run_key, so the panel's keys and its buttons cover
// the same tools.
constexpr int panel_tools[] = {ID_ENGINE_ENABLE,           ID_ENGINE_COPY,     ID_ENGINE_ADD, ID_ENGINE_DISPLAY_MODE,
                               ID_ENGINE_TERM_REPLACEMENT, ID_ENGINE_PREVIOUS, ID_ENGINE_NEXT};
constexpr int toolbar_edge = 4;

wxFont result_font(const CProjectFile& project) {
    return grid::language_font(project.target_language);
}

// The callback id is taken by reference because the sender is built in the view's initializer
// list, before registration yields the id. A copy would stay 0 for the view's whole life. The
// reference stays valid because the sender is handed to the state, a member of the same view that
// holds the id.
MT_REQUEST_SENDER request_sender(CProjectFile& project, mt::CMTEngineManager* manager, const std::uint32_t& callback_id) {
    // Without a manager the sender hands out request id 0 and drops the text, so the state can
    // call it without knowing whether there is a manager.
    if (manager == nullptr)
        return {[] { return std::uint32_t{0}; }, [](const std::string&, std::uint32_t, const std::string&) {}};
    return {[manager] { return manager->next_request_id(); },
            [&project, manager, &callback_id](const std::string& key, std::uint32_t request_id, const std::string& text) {
                // The codes are read for every request: the project's settings may have changed them.
                manager->post_request(key, callback_id, request_id, text, std::string(get_mt_source_language_code(project)),
                                      std::string(get_mt_target_language_code(project)), true);
            }};
}

}  // namespace

CMachineTranslationView::CMachineTranslationView(wxWindow* parent, CProjectFile& project, mt::CMTEngineManager* manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      project_(project), manager_(manager), state_(request_sender(project, manager, callback_id_)) {
    // reload_engines can't serve here, since it also refills the two panes, which are created only
    // further down.
    if (manager_ != nullptr) {
        CMTViewState::ENGINE_LIST engines;
        manager_->get_engines(engines, get_mt_source_language_code(project_), get_mt_target_language_code(project_));
        state_.set_engines(std::move(engines));
    }
    const wxFont font = result_font(project_);
    single_ = new CSingleEngineView(this, state_, font, SINGLE_MT_VIEW_LAYOUT, [this] { translate(false); });
    grid_ = new CMultipleEngineView(this, state_, font, {u"翻译引擎", u"译文"});
    grid_->Hide();
    repaints_ = std::make_unique<CPaneRepaints>(*this, *single_, *grid_);
    // Registration comes last because a result may arrive at once on a worker and needs repaints_
    // in place.
    if (manager_ != nullptr)
        callback_id_ = manager_->register_callback(
            [this](const std::string& key, std::uint32_t request_id, const std::optional<std::string>& error,
                   const std::string& result) { on_translation_result(key, request_id, error, result); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

CMachineTranslationView::~CMachineTranslationView() {
    // This runs in the destructor's body, while the state and repaints_ that a late result would
    // use still exist; members are destroyed only afterwards.
    if (manager_ != nullptr)
        manager_->unregister_callback(callback_id_);
}

void CMachineTranslationView::lay_out() {
    const wxSize size = GetClientSize();
    single_->SetSize(size);
    grid_->SetSize(size);
}

void CMachineTranslationView::set_source_sentence(std::string sentence) {
    // A request goes out only when the state's setter returns true; set_selected_text follows the
    // same rule.
    if (state_.set_sentence(std::move(sentence)))
        translate(false);
}

void CMachineTranslationView::set_selected_text(std::string text) {
    if (state_.set_selection(std::move(text)))
        translate(false);
}

void CMachineTranslationView::clear() {
    state_.clear();
    single_->clear_result();
    grid_->refresh();
}

void CMachineTranslationView::translate(bool force) {
    // The state decides whether anything is sent and returns the pane concerned; with none, both
    // panes keep what they show.
    switch (state_.translate(force, IsShownOnScreen())) {
    case MT_PANE::single:
        single_->clear_result();
        break;
    case MT_PANE::multiple:
        grid_->refresh();
        break;
    case MT_PANE::none:
        break;
    }
}

void CMachineTranslationView::reload_engines() {
    CMTViewState::ENGINE_LIST engines;
    if (manager_ != nullptr)
        manager_->get_engines(engines, get_mt_source_language_code(project_), get_mt_target_language_code(project_));
    // Without a manager the list is empty, and setting it still removes the engines offered
    // before. The panes are rebuilt after the state because they take their engines from it.
    state_.set_engines(std::move(engines));
    single_->fill_engine_list();
    grid_->rebuild_rows();
    translate(false);
}

bool CMachineTranslationView::get_current_translation(std::string& text) const {
    if (state_.multiple_mode()) {
        // The model's current row may be negative, for which row_answer is expected to give an
        // empty text, reported here as no translation.
        text = state_.row_answer(grid_->model().current_row());
        return !text.empty();
    }
    if (state_.single_shows_error())
        return false;
    // Unlike the grid branch, this one returns true even for an empty editor, so callers that need
    // text must check for it themselves.
    text = single_->editor_text();
    return true;
}

void CMachineTranslationView::set_multiple_mode(bool multiple) {
    // The mode is switched before the final translate, so that the new request is made for the
    // pane now shown.
    state_.set_multiple_mode(multiple);
    single_->Show(!multiple);
    grid_->Show(multiple);
    lay_out();
    translate(false);
}

void CMachineTranslationView::on_translation_result(const std::string& key, std::uint32_t request_id,
                                                    const std::optional<std::string>& error, const std::string& result) {
    const MT_PANE pane = state_.take_result(key, request_id, error, result);
    // A result that concerns neither pane causes no repaint.
    if (pane != MT_PANE::none)
        repaints_->request(pane == MT_PANE::multiple);
}

CMachineTranslationPanel::CMachineTranslationPanel(wxWindow* parent, CProjectFile& project,
                                                   mt::CMTEngineManager* manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      toolbar_(new CEngineToolBar(this, panel_tools)), view_(new CMachineTranslationView(this, project, manager)) {
    // Starts with no callbacks, which disables copy and add until the host supplies them. It needs
    // both the toolbar and the view, so it can't run before they are created.
    set_callbacks({});
    // The callback is looked up at the time of use, because the host may set or replace it after
    // the panel is built.
    view_->grid().use_result = [this](const std::string& text) {
        if (callbacks_.copy_to_target)
            callbacks_.copy_to_target(text);
    };
    toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { on_command(event.GetId(), wxGetKeyState(WXK_CONTROL)); });
    // The char hook sees a key before the focused child handles it, so the tool keys also work
    // from inside the result editor. Without Skip for the other keys, ordinary typing there would
    // be swallowed.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!run_key(event))
            event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

void CMachineTranslationPanel::set_callbacks(TARGET_CALLBACKS callbacks) {
    callbacks_ = std::move(callbacks);
    toolbar_->EnableTool(ID_ENGINE_COPY, static_cast<bool>(callbacks_.copy_to_target));
    // Adding takes the text selected in the single pane, so it needs that pane shown as well as
    // the callback. The display-mode command repeats this condition when the mode changes.
    toolbar_->EnableTool(ID_ENGINE_ADD, callbacks_.add_text && !view_->state().multiple_mode());
}

void CMachineTranslationPanel::lay_out() {
    const wxSize size = GetClientSize();
    const int width = toolbar_->bar_width();
    // For a client width of 400 and a bar width of 30, the toolbar starts at 366, the view gets
    // the 366 pixels to its left, and 4 remain at the right edge. In a panel narrower than bar and
    // edge together, the position stops at 0 and the view gets no width.
    const int toolbar_x = std::max(0, size.GetWidth() - width - toolbar_edge);
    toolbar_->SetSize(toolbar_x, 0, width, size.GetHeight());
    view_->SetSize(0, 0, toolbar_x, size.GetHeight());
}

bool CMachineTranslationPanel::run_key(const wxKeyEvent& event) {
    return toolbar_->run_key(event, panel_tools, [this](int id, bool ctrl) { on_command(id, ctrl); });
}

void CMachineTranslationPanel::copy_current_translation() {
    if (!callbacks_.copy_to_target)
        return;
    std::string text;
    // The check for empty text matters in single mode, where an empty editor still counts as a
    // current translation; without it, a copy would hand the target an empty text.
    if (view_->get_current_translation(text) && !text.empty())
        callbacks_.copy_to_target(text);
}

void CMachineTranslationPanel::on_command(int id, bool ctrl) {
    // Only the toggling tools (enable, display mode, term replacement) use this; the other
    // commands ignore it.
    const bool pressed = toolbar_->is_pressed(id);
    switch (id) {
    case ID_ENGINE_ENABLE:
        view_->state().set_enabled(pressed);
        // Switching on translates the current text at once; switching off only changes the flag
        // and leaves shown results in place.
        if (pressed)
            view_->translate(false);
        break;
    case ID_ENGINE_COPY:
        copy_current_translation();
        break;
    case ID_ENGINE_ADD: {
        std::string text;
        // The conditions for the button are tested again, since this method is public and can be
        // called without a click on an enabled button.
        if (!view_->state().multiple_mode() && callbacks_.add_text && view_->single_pane().get_selected_text(text) &&
            !text.empty())
            callbacks_.add_text(text);
        break;
    }
    case ID_ENGINE_DISPLAY_MODE:
        view_->set_multiple_mode(pressed);
        toolbar_->EnableTool(ID_ENGINE_ADD, callbacks_.add_text && !pressed);
        break;
    case ID_ENGINE_TERM_REPLACEMENT:
        view_->state().set_term_replacement(pressed);
        view_->translate(false);
        break;
    case ID_ENGINE_PREVIOUS:
    case ID_ENGINE_NEXT:
        if (callbacks_.navigate)
            callbacks_.navigate(navigation_step(id, ctrl));
        break;
    default:
        break;
    }
}

}  // namespace qelt

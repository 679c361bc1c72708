/*
 * The answers to the current command appear in one of two child panes that cover the same area and
 * read from one shared state object. A change of engines, command or mode leads to run_command,
 * which clears the shown pane and hands the request to the state together with this view's
 * callback id. Answers return through the registered callback to on_llm_result, which stores them
 * in the state and asks for a repaint. When an answer is applied, current_answer reads the shown
 * pane and get_translation passes the text through the command's transform.
 */
#include "editor/llm_view.h"

#include <wx/settings.h>

#include "grid/font_cache.h"
#include "llm/llm_engine_manager.h"
#include "project/project_file.h"
#include "projectview/panel_layout.h"

namespace qelt {

namespace {

wxFont answer_font(const CProjectFile& project) {
    if (grid::CFontCache* cache = grid::font_cache())
        return cache->get_font(project.target_language);
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

}  // namespace

CLLMView::CLLMView(wxWindow* parent, CProjectFile& project, llm::CLLMEngineManager* manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      project_(project), manager_(manager), non_translatable_(project_non_translatable_test(project)) {
    // The state gets its engines before the panes receive a reference to it, so that whatever they
    // read from it while being built is already there.
    reload_engines();
    const wxFont font = answer_font(project_);
    single_ = new CSingleEngineView(this, state_, font, SINGLE_LLM_VIEW_LAYOUT, [this] { run_command(false, false); });
    grid_ = new CMultipleEngineView(this, state_, font, {u"语言模型", u"内容"});
    grid_->Hide();
    repaints_ = std::make_unique<CPaneRepaints>(*this, *single_, *grid_);
    // Registered after the panes and repaints_ exist: an answer may come from a worker as soon as
    // the manager knows the callback, and on_llm_result uses repaints_.
    if (manager_ != nullptr)
        callback_id_ = manager_->register_callback(
            [this](const std::string& code, std::uint32_t request_id, const char* error, const std::string& answer) {
                on_llm_result(code, request_id, error, answer);
            });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

CLLMView::~CLLMView() {
    if (manager_ != nullptr)
        manager_->unregister_callback(callback_id_);
}

void CLLMView::lay_out() {
    const wxSize size = GetClientSize();
    single_->SetSize(size);
    grid_->SetSize(size);
}

void CLLMView::reload_engines() {
    state_.set_engines(manager_ != nullptr ? usable_llm_engines(*manager_) : std::vector<LLM_ENGINE_ENTRY>());
}

void CLLMView::refresh_engines() {
    // The state comes first, because both panes are then rebuilt from its engine list.
    reload_engines();
    single_->fill_engine_list();
    grid_->rebuild_rows();
    run_command(false, false);
}

void CLLMView::clear_results() {
    single_->clear_result();
    state_.clear_contents();
    grid_->refresh();
}

void CLLMView::select_command(std::string name) {
    if (state_.set_current_command(std::move(name)))
        run_command(false, false);
}

void CLLMView::clear_shown_pane() {
    if (!state_.multiple_mode()) {
        single_->clear_result();
        return;
    }
    state_.clear_contents();
    grid_->refresh();
}

void CLLMView::run_command(bool force, bool ignore_visibility) {
    // Clearing comes before the checks, so a view that is switched off or hidden doesn't keep an
    // answer that belongs to an earlier sentence or command.
    clear_shown_pane();
    if (!state_.enabled() || (!ignore_visibility && !IsShownOnScreen()) || manager_ == nullptr)
        return;
    state_.run_command(*manager_, callback_id_, project_.kind, variable_provider, non_translatable_, force);
}

void CLLMView::set_multiple_mode(bool multiple) {
    // The state changes first: the run at the end reads the mode from it to decide which pane to
    // clear.
    state_.set_multiple_mode(multiple);
    single_->Show(!multiple);
    grid_->Show(multiple);
    lay_out();
    run_command(false, false);
}

std::optional<std::string> CLLMView::current_answer() const {
    if (state_.multiple_mode()) {
        const int row = grid_->model().current_row();
        const std::vector<ENGINE_ANSWER_ROW> rows = state_.answer_rows();
        // With three rows, a current row of -1 or 3 gives no answer, and neither does a row that
        // carries an error. The negative check has to precede the cast to an unsigned index.
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || !rows[static_cast<std::size_t>(row)].error.empty())
            return std::nullopt;
        return rows[static_cast<std::size_t>(row)].text;
    }
    if (single_->shows_error())
        return std::nullopt;
    return single_->editor_text();
}

bool CLLMView::get_translation(std::string& text) const {
    if (!state_.transform().generate_translation)
        return false;
    const std::optional<std::string> answer = current_answer();
    // Empty text is refused twice: here for the answer itself, and below for what the transform
    // leaves of it.
    if (!answer || answer->empty())
        return false;
    text = state_.translation_of(*answer);
    return !text.empty();
}

void CLLMView::on_llm_result(const std::string& code, std::uint32_t request_id, const char* error,
                             const std::string& answer) {
    const ANSWER_ROUTE route = state_.deliver(code, static_cast<std::int32_t>(request_id), error, answer);
    if (route != ANSWER_ROUTE::dropped)
        repaints_->request(route == ANSWER_ROUTE::multiple);
}

}  // namespace qelt

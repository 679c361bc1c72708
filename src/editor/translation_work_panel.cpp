/*
 * Assembles the translation page and passes page commands on to its parts. create_window builds
 * the window tree, then connects editor, lookups, previews, engine pages and review panel through
 * callbacks; open_data_file hands them a document. The accessors return null while window_ is
 * empty, so most commands quietly do nothing before the window exists or after it is destroyed.
 * lookups_ works on panels inside that tree and is therefore ended before they go.
 */
#include "editor/translation_work_panel.h"

#include "editor/ai_assistant_panel.h"
#include "editor/document_preview.h"
#include "editor/extra_panel.h"
#include "editor/llm_panel.h"
#include "editor/machine_translation_panel.h"
#include "editor/phrase_search_view.h"
#include "editor/reference_dictionary_panel.h"
#include "editor/sentence_editor_lookups.h"
#include "editor/sentence_editor_page.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/sentence_search.h"
#include "editor/suggestion_acceptance.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/term_panel.h"
#include "editor/work_panel_lookups.h"
#include "projectview/project_commands.h"
#include "textcore/utf8.h"

namespace qelt {

CTranslationAuxPanel::CTranslationAuxPanel(wxWindow* parent, CProjectFile& project)
    : CSplitterWindowImpl(parent, BAR::vertical, AUX_PANEL_LAYOUT),
      left_(new CTabbedAuxLeftPanel(this, project)),
      right_(new CTabbedAuxRightPanel(this, project)) {
    set_panes(left_, right_);
}

namespace {

// The first preview pane follows the editor's moves and moves the editor to a double-clicked unit;
// both get the editor's merges and splits.
void bind_document_preview(CSentenceEditorView& view, CPreviewPanel& preview) {
    CDocumentPreview& first = *preview.first_pane();
    // The handler already set is moved into the new one and called first, so several listeners
    // share the single callback. Assigning it plainly would cut off the earlier ones.
    view.current_record_changed = [&first, reported = std::move(view.current_record_changed)](CTranslationRecord* record,
                                                                                              int row) {
        if (reported) reported(record, row);
        // A negative row means no current unit, and the preview then keeps its selection.
        if (row >= 0) first.select_sentence(row);
    };
    first.on_sentence_clicked = [&view](int unit) { view.select_and_edit(unit); };
    view.send_preview_message = [&preview](const std::u16string& name, const std::vector<std::string>& arguments,
                                           int pane) {
        // Pane 0 is the first pane, and any other number means the second.
        CDocumentPreview* target = pane == 0 ? preview.first_pane() : preview.second_pane();
        return target->send_message(wide_to_utf8(name), arguments);
    };
}

// The shown engine page's keys work while the keyboard is in the sentence editor, the term panel
// or the preview too: the translator reaches for a result without leaving the sentence.
void bind_engine_keys(CTranslationMainPanel& main, CTabbedAuxLeftPanel& engines) {
    // A key hook event travels up from the focused window through its parents, so one binding on
    // the main panel covers everything inside it. Keys the engine page does not take must be
    // skipped, or typing in the editor would stop.
    main.Bind(wxEVT_CHAR_HOOK, [&engines](wxKeyEvent& event) {
        if (!engines.run_shown_page_key(event)) event.Skip();
    });
}

// The review panel follows the editor's current sentence, moves it, repaints its state cell and,
// in revision projects, puts an accepted suggestion into its translation and compares again when
// the translation changes.
void bind_review_panel(CSentenceEditorView& view, CTranslationExtraPanel& extra) {
    extra.sentence_view = &view;
    extra.refresh_row = [&view](int row) { view.repaint_state_cell(row); };
    extra.proofreading_panel().navigate = [&view](int step) { view.go_to_unit(step); };
    // Wraps the handler left by bind_document_preview, so on a move the preview is updated before
    // the review panel.
    view.current_record_changed = [&view, &extra, reported = std::move(view.current_record_changed)](
                                      CTranslationRecord* record, int row) {
        if (reported) reported(record, row);
        // Without a record the row becomes -1, whatever row was reported.
        extra.set_current_sentence(view.data_file(), record ? row : -1);
    };
    // Other review projects stop here: their panel follows and moves the editor but gets no way to
    // write into the translation.
    if (view.project().kind != PROJECT_REVISION) return;
    extra.accept_text = [&view](const std::string& text) { replace_target_text(view, text); };
    view.target_edited = [&extra](grid::CScintillaInplaceEditor*) { extra.on_target_changed(); };
}

// Translation projects have no extra panel, so their lower area keeps no position.
SPLITTER_LAYOUT lower_area_layout(PROJECT_KIND kind) {
    if (is_review_project(kind)) return EXTRA_PANEL_LAYOUT;
    return {{}, EXTRA_PANEL_LAYOUT.default_percent};
}

}  // namespace

CTranslationAuxPanelEx::CTranslationAuxPanelEx(wxWindow* parent, CProjectFile& project)
    : CSplitterWindowImpl(parent, BAR::horizontal, lower_area_layout(project.kind)),
      aux_(new CTranslationAuxPanel(this, project)) {
    // Without a review project no extra panel is made, and the rest of the page takes a null extra
    // panel to mean just that.
    if (!is_review_project(project.kind)) {
        set_single_pane(aux_);
        return;
    }
    extra_ = new CTranslationExtraPanel(this, project);
    set_panes(extra_, aux_);
}

CTranslationWorkPanel::CTranslationWorkPanel(CProjectFile& project) : project_(project) {}

// The lookups end first, while the panels they refer to still exist. The previews then let go of
// the document. If the window was destroyed earlier, main_panel() is null and that step is
// skipped.
CTranslationWorkPanel::~CTranslationWorkPanel() {
    lookups_.reset();
    if (const CTranslationMainPanel* panel = main_panel()) {
        panel->translation_view().preview_panel().first_pane()->clear_document();
        panel->translation_view().preview_panel().second_pane()->clear_document();
    }
    // The window may outlive this object, and its destroy event would then call a handler on a
    // deleted page.
    if (window_) window_->Unbind(wxEVT_DESTROY, &CTranslationWorkPanel::on_window_destroyed, this);
}

void CTranslationWorkPanel::create_window(wxWindow* parent) {
    auto* window = new CSplitterWindowImpl(parent, CSplitterWindowImpl::BAR::horizontal, work_panel_layout(project_.kind));
    // The tree stays hidden while it is filled, so half-built panels do not show.
    window->Hide();
    main_panel_ = new CTranslationMainPanel(window, project_);
    lower_area_ = new CTranslationAuxPanelEx(window, project_);
    window->set_panes(main_panel_, lower_area_);
    // Has to be set before editor() is called below: the accessors test window_ and would return
    // null, leaving the editor unconnected.
    window_ = window;
    set_page_window(window);

    CTranslationMemoryView& matches = lower_area_->aux_panel().right_panel().memory_view();
    CTermPanel& terms = main_panel_->term_panel();
    // Takes references to panels, so it is created only once the whole tree stands.
    lookups_ = std::make_unique<CWorkPanelLookups>(project_, matches, terms);
    CTranslationMemorySearchView& phrases = lower_area_->aux_panel().right_panel().phrase_view();
    // The assistant and the language model page share one source of prompt variables, which is
    // read when they ask for it and so reflects the unit current at that time.
    lower_area_->aux_panel().right_panel().assistant_panel().variable_provider = [this](TEMPLATE_VARIABLES& variables) {
        fill_prompt_variables(variables);
    };
    lookups_->group_phrases_ready = [&phrases](std::uint32_t id) { phrases.on_group_phrases_ready(id); };
    lower_area_->aux_panel().left_panel().language_model().view().variable_provider =
        [this](TEMPLATE_VARIABLES& variables) { fill_prompt_variables(variables); };
    // The cast fails when no editor is installed or the page is of another kind. The panels still
    // exist then, but none of the connections below are made.
    if (auto* view = dynamic_cast<CSentenceEditorView*>(editor())) {
        bind_sentence_editor_lookups(*view, *lookups_, matches, terms);
        // A merged or split unit is looked up again once it is current; what runs now is dropped.
        view->structure_changing = [this](int, std::optional<std::size_t>) { stop_lookup(); };
        bind_machine_translation(*view, *lookups_, lower_area_->aux_panel().left_panel());
        CTranslationExtraPanel* extra = lower_area_->extra_panel();
        // Stays an empty function when there is no review panel, which tells the language model
        // binding that it has nowhere to put a review.
        SET_REVIEW set_review;
        if (extra)
            set_review = [extra](const std::string& comment, const std::string& suggestion) {
                extra->set_review(comment, suggestion);
            };
        bind_language_model(*view, *lookups_, lower_area_->aux_panel().left_panel(), std::move(set_review));
        bind_selection_hand_over(*view, terms, lower_area_->aux_panel().left_panel(),
                                 lower_area_->aux_panel().right_panel());
        // This call and bind_review_panel keep the current_record_changed handler they find, so
        // they must follow any binding that assigns it outright.
        bind_document_preview(*view, main_panel_->translation_view().preview_panel());
        bind_engine_keys(*main_panel_, lower_area_->aux_panel().left_panel());
        if (extra) bind_review_panel(*view, *extra);
        // Only splits and merges are passed on. on_records_changed is tested at the time of the
        // event, so it may be set after the window is created.
        view->file_changed = [this](CDataFile* file, int row, int event) {
            if (file == nullptr || (event != FILE_CHANGE_SPLIT && event != FILE_CHANGE_MERGED)) return;
            if (on_records_changed)
                on_records_changed(*file, static_cast<std::uint64_t>(row), static_cast<std::uint32_t>(event));
        };
    }
    window->Bind(wxEVT_DESTROY, &CTranslationWorkPanel::on_window_destroyed, this);
}

// The page object can live on after its window. lookups_ is null from here on, which is why the
// methods below test it before use.
void CTranslationWorkPanel::on_window_destroyed(wxWindowDestroyEvent& event) {
    // Children report their own destruction here too; only the panel's root window ends the lookups.
    if (event.GetEventObject() == window_.get()) lookups_.reset();
    event.Skip();
}

// main_panel_ keeps its old address after the window is destroyed, so it must be reached through
// this test of window_ and not directly. The same holds for lower_area_.
CTranslationMainPanel* CTranslationWorkPanel::main_panel() const {
    return window_ ? main_panel_ : nullptr;
}

CTranslationAuxPanelEx* CTranslationWorkPanel::lower_area() const {
    return window_ ? lower_area_ : nullptr;
}

CTranslationExtraPanel* CTranslationWorkPanel::extra_panel() const {
    return window_ ? lower_area_->extra_panel() : nullptr;
}

// Null has two causes: there is no window, or no sentence editor was installed when the window was
// built.
CSentenceEditorPage* CTranslationWorkPanel::editor() const {
    const CTranslationMainPanel* panel = main_panel();
    return panel ? panel->translation_view().editor_panel().editor() : nullptr;
}

// Keeps a plain pointer, so the file has to outlive its use here.
void CTranslationWorkPanel::open_data_file(CDataFile& file) {
    data_file_ = &file;
    // The lookups know the file before the editor reports its first unit.
    if (lookups_) lookups_->set_data_file(&file);
    // The review panel also gets the file ahead of the editor, because the editor's report of a
    // current unit reaches it through current_record_changed.
    if (CTranslationExtraPanel* extra = extra_panel()) extra->set_data_file(&file);
    if (CSentenceEditorPage* page = editor()) page->set_data_file(&file);
    if (const CTranslationMainPanel* panel = main_panel()) {
        CPreviewPanel& preview = panel->translation_view().preview_panel();
        preview.first_pane()->set_document(&file);
        preview.second_pane()->set_document(&file);
    }
}

void CTranslationWorkPanel::activate() {
    if (CSentenceEditorPage* page = editor()) page->activate();
}

// Running work is stopped before the editor is deactivated, so both searches are told to end while
// the editor is still active.
void CTranslationWorkPanel::deactivate() {
    stop_lookup();
    // The phrase search goes on reading the memories otherwise, while another page may change them.
    if (const CTranslationAuxPanelEx* lower = lower_area()) lower->aux_panel().right_panel().phrase_view().cancel();
    if (CSentenceEditorPage* page = editor()) page->deactivate();
    // The document may go while the page is hidden; the review panel lets go of it too.
    if (CTranslationExtraPanel* extra = extra_panel()) extra->set_data_file(nullptr);
}

void CTranslationWorkPanel::stop_lookup() {
    if (lookups_) lookups_->stop_all();
}

// The flags are ignored: whatever changed, the current unit is looked up again.
void CTranslationWorkPanel::apply_changes(unsigned /*flags*/) {
    // The lookups read the dictionaries and memories as they are when a lookup starts.
    if (lookups_) lookups_->look_up_again();
}

// True means nothing stands in the way of leaving, which includes having no window. If the editor
// refuses to end its edit, the method returns at once and the review is not committed.
bool CTranslationWorkPanel::end_edit() {
    const CTranslationMainPanel* panel = main_panel();
    if (!panel) return true;
    CSubPanelControl* shown = panel->translation_view().editor_panel().active_panel();
    if (shown && !shown->end_edit()) return false;
    CTranslationExtraPanel* extra = extra_panel();
    return !extra || extra->commit_review();
}

// An empty result also stands for a page without a sentence editor view.
std::string CTranslationWorkPanel::find(std::uint32_t options, std::u16string_view pattern,
                                        const std::optional<TEXT_REGEX>& expression) {
    auto* view = dynamic_cast<CSentenceEditorView*>(editor());
    return view ? search_content(*view, options, pattern, expression) : std::string();
}

// No value means either that there is no editor or that the editor has no current row.
std::optional<std::size_t> CTranslationWorkPanel::current_row() const {
    const CSentenceEditorPage* page = editor();
    return page ? page->current_row() : std::nullopt;
}

std::size_t CTranslationWorkPanel::shown_rows() const {
    const CSentenceEditorPage* page = editor();
    return page ? page->shown_rows() : 0;
}

void CTranslationWorkPanel::set_tag_level(int level) {
    if (CSentenceEditorPage* page = editor()) page->set_tag_level(level);
}

void CTranslationWorkPanel::reload_rows() {
    CSentenceEditorPage* page = editor();
    if (!page) return;
    page->reload_rows();
    // Notes and flags may have changed with the rows; the review panel shows them again.
    if (CTranslationExtraPanel* extra = extra_panel()) {
        // The row is read after the reload, because reloading may change which row is current.
        // Without one, -1 is passed.
        const std::optional<std::size_t> row = page->current_row();
        extra->set_current_sentence(data_file_, row ? static_cast<int>(*row) : -1);
    }
}

// The file need not be the one on show: the rows are reloaded only when it is. On failure nothing
// is remembered or reloaded.
bool CTranslationWorkPanel::accept_all_suggestions(CDataFile& file) {
    CCommittedRows committed;
    // The qualifier is needed because the member of the same name hides the free function.
    // committed collects the rows that were changed, and just those are remembered afterwards.
    if (!qelt::accept_all_suggestions(file, project_, committed)) return false;
    remember_committed_translations(project_, file, committed.rows);
    if (&file == data_file_) reload_rows();
    return true;
}

// Each notice refreshes only the part it concerns, and a command not listed here has no effect.
void CTranslationWorkPanel::on_notice(int command) {
    const CTranslationAuxPanelEx* lower = lower_area();
    if (!lower) return;
    if (command == CMD_NOTICE_MT_ENGINES) lower->aux_panel().left_panel().machine_translation().view().reload_engines();
    if (command == CMD_NOTICE_LLM_ENGINES) lower->aux_panel().left_panel().language_model().view().refresh_engines();
    if (command == CMD_NOTICE_LLM_PANEL) lower->aux_panel().left_panel().language_model().reload_commands();
    if (command == CMD_NOTICE_DICTIONARIES)
        lower->aux_panel().right_panel().dictionary_panel().view().refresh_dictionaries();
    if (command == CMD_NOTICE_ASSISTANT_LIST) lower->aux_panel().right_panel().assistant_panel().view().reload_assistants();
    if (command == CMD_NOTICE_ASSISTANT_BUTTONS) lower->aux_panel().right_panel().assistant_panel().update_command_buttons();
}

void CTranslationWorkPanel::select_record(int record) {
    if (auto* view = dynamic_cast<CSentenceEditorView*>(editor())) view->select_and_edit(record);
}

void CTranslationWorkPanel::source_patched(std::size_t row) {
    if (CSentenceEditorPage* page = editor()) page->source_patched(row);
}

void CTranslationWorkPanel::fill_prompt_variables(TEMPLATE_VARIABLES& variables) const {
    PROMPT_SENTENCE sentence;
    // Both strings are declared outside the block so that they still exist when sentence is used
    // at the end of the method.
    std::string source_selection;
    std::string target_selection;
    const auto* view = dynamic_cast<const CSentenceEditorView*>(editor());
    // Without a view or a current unit the row is -1. sentence then stays as constructed, and the
    // variables are filled from the project and the terms alone.
    if (const int row = view ? view->current_record_index() : -1; row >= 0) {
        sentence.record = &view->data_file()->records[static_cast<std::size_t>(row)];
        source_selection = view->source_editor().get_selected_untagged_text();
        target_selection = view->target_editor().get_selected_untagged_text();
        sentence.source_selection = source_selection;
        sentence.target_selection = target_selection;
    }
    const CTranslationMainPanel* panel = main_panel();
    // A named empty vector of the same const type lets the conditional below yield a reference, so
    // the term list is not copied.
    const std::vector<TERM_LIST_ITEM> no_terms;
    qelt::fill_prompt_variables(project_, sentence, panel ? panel->term_panel().list().items() : no_terms, variables);
}

// Null before create_window and again once the window is destroyed, so callers must test it.
const CProjectTermMatcher* CTranslationWorkPanel::term_matcher() const {
    return lookups_ ? lookups_->sources().term_matcher() : nullptr;
}

// The result has no window yet; create_window has to be called before the page can show or edit
// anything.
std::unique_ptr<CWorkPanelControl> new_translation_work_panel(CProjectFile& project) {
    return std::make_unique<CTranslationWorkPanel>(project);
}

}  // namespace qelt

/*
 * Drives the window of a translation project: the row selected in the tree decides which page the
 * work area shows and which commands may run. create_tabs builds the pages once, open_item
 * switches between them, and command_state gathers the selection, clipboard and project contents
 * for the command table. Operations on documents share a pattern: end the open edit, change the
 * data, then show the rows again. Long runs also stop the lookups first and call apply_changes at
 * the end. Merging a document's records into the project memory holds the project's memories lock.
 */
#include "projectview/translation_project_view.h"

#include "assistantview/llm_batch_dialogs.h"
#include "pretranslateview/match_analysis_runners.h"
#include "pretranslateview/pretranslation_runner.h"
#include "pretranslateview/reference_translate_dialog.h"
#include "grid/file_dialogs.h"
#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "office/csv.h"
#include "project/data_file.h"
#include "project/project_term_export.h"
#include "project/review_file.h"
#include "project/text_file.h"
#include "projectview/clear_translation_dialog.h"
#include "projectview/document_export.h"
#include "projectview/document_import.h"
#include "projectview/export_option_dialog.h"
#include "projectview/import_option_dialog.h"
#include "projectview/project_dialog_rules.h"
#include "projectview/memory_view_rows.h"
#include "projectview/patch_text_dialog.h"
#include "projectview/project_dialogs.h"
#include "projectview/source_patch.h"
#include "widgets/name_dialog.h"
#include "widgets/select_file_dialog.h"
#include "projectview/transfer_questions.h"
#include "projectview/tree_menus.h"
#include "searchview/search_and_replace_dlg.h"
#include "textcore/utf8.h"
#include "wordtoolsview/phrase_dialog.h"
#include "wordtoolsview/word_freq_dialog.h"

#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <mutex>
#include <shared_mutex>

namespace qelt {

namespace {

constexpr std::string_view DELETE_FILE_CAPTION = "删除文件";
constexpr std::string_view DELETE_RECORDS_QUESTION = "同时删除关联的记忆库记录?";
constexpr std::string_view DELETE_RECORDS_CONFIRMATION = "记忆库记录将被永久删除，确认继续?";

std::u16string wide(std::string_view text) { return utf8_view_to_wide(text); }

// Gives none when the clipboard cannot be opened, offers no Unicode text or fails to deliver it.
// The tests run left to right, so the clipboard is questioned only once it is open, and the locker
// closes it on every way out.
std::optional<std::u16string> clipboard_text() {
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return std::nullopt;
    return grid::from_wx(data.GetText());
}

// The data files below the folder whose own memory holds records, in child order.
void collect_files_with_records(const CFolder& folder, std::vector<CDataFile*>& files) {
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        if (child->kind == NODE_FOLDER) collect_files_with_records(static_cast<const CFolder&>(*child), files);
        else if (child->kind == NODE_DATA_FILE) {
            // The cast relies on the kind tested above. The folder is const, but a const
            // unique_ptr still gives access to a changeable file, which is why the list can hold
            // plain CDataFile pointers.
            auto& file = static_cast<CDataFile&>(*child);
            if (!file.memory.records.empty()) files.push_back(&file);
        }
    }
}

}  // namespace

CTranslationProjectView::CTranslationProjectView(CProjectFile& project) : CProjectWindow(project) {
}

CTranslationProjectView::~CTranslationProjectView() {
    // Done in the body, while the page members still exist: they are destroyed once the body ends,
    // and the handlers bound in create_tabs use them.
    destroy_window();
}

wxWindow* CTranslationProjectView::create_tabs(wxWindow* parent) {
    // This row has to stay the last one at the top of the tree: selection_of recognises the
    // project memory by that position alone.
    list_files_and_dictionary().emplace_back().name = u"项目记忆库";

    work_view_ = new CMultPanelImpl(parent);
    work_view_->SetName("QELT_WorkView");
    blank_page_ = std::make_unique<CBlankPage>(work_view_);
    work_view_->add_panel(blank_page_.get());
    auto* dictionary_view = new CProjectDictionaryView(work_view_, project());
    attach_dictionary_view(*dictionary_view);
    work_view_->add_panel(dictionary_view);
    auto* memory_view = new CProjectTranslationMemoryView(work_view_, project());
    // Hidden from the start, because prepare_memory_page prepares this page only while it is not
    // shown.
    memory_view->Hide();
    memory_view_ = memory_view;
    work_view_->add_panel(memory_view);
    statistic_view_ = std::make_unique<CStatisticView>(work_view_, project());
    work_view_->add_panel(statistic_view_.get());
    work_panel_ = create_work_panel(project());
    // There may be no work panel. Documents then open as the blank page, and the methods below
    // test the pointer before they use it.
    if (work_panel_) {
        work_panel_->create_window(work_view_);
        work_view_->add_panel(work_panel_.get());
        // The outer handler is looked up at each call instead of being copied here, so one that is
        // set or replaced after the tabs were created is still reached.
        work_panel_->on_records_changed = [this](CDataFile& file, std::uint64_t row, std::uint32_t kind) {
            if (on_records_changed) on_records_changed(file, row, kind);
        };
    }
    work_view_->set_active_panel(blank_page_.get());
    // Stays bound only until the memory page is prepared; the handler removes itself.
    work_view_->Bind(wxEVT_IDLE, &CTranslationProjectView::prepare_memory_page, this);
    // Receives the answer to the question clipboard_offers_text sends out. It closes the open
    // question, keeps whether text is offered, and notes the time from which the wait before the
    // next question is counted.
    work_view_->Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& event) {
        clipboard_question_out_ = false;
        clipboard_has_text_ = event.SupportsFormat(wxDF_UNICODETEXT);
        clipboard_answered_at_ = tick_source().now();
    });
    tree()->on_context_menu = [this](wxPoint point, CTreeViewData& node) { on_tree_context_menu(point, node); };
    return work_view_;
}

void CTranslationProjectView::find_and_replace() {
    CTreeViewData* node = selected_item();
    // The searches write the chosen hit here. It starts at -1 because 0 is already a valid row, so
    // the tests below ask for record >= 0.
    int record = -1;
    switch (selection_of(node)) {
    case TREE_SELECTION::data_file:
        // The document's rows show again afterwards; a chosen hit becomes the current unit.
        change_selected_document([&](CDataFile& file) {
            return CSearchAndReplaceDlg::run_for_data_file(owner(), project(), file, &record);
        });
        if (record >= 0 && work_panel_) work_panel_->select_record(record);
        return;
    case TREE_SELECTION::project_dictionary: {
        const bool changed = CSearchAndReplaceDlg::run_for_dictionary(owner(), project(), &record);
        show_dictionary_after_replace(changed, record);
        return;
    }
    case TREE_SELECTION::project_memory:
        if (CSearchAndReplaceDlg::run_for_translation_memory(owner(), project(), project().memory, &record))
            apply_changes(CHANGED_MEMORIES);
        return;
    case TREE_SELECTION::project_files:
    case TREE_SELECTION::folder:
        // The top row of the project files carries no file of its own, so a null file stands for
        // the project's root folder.
        CSearchAndReplaceDlg::run_for_project_files(owner(), project(), node->file ? *node->file : project().root);
        // Done without asking whether anything was replaced, as the document on screen may be one
        // of those searched. reload_document_rows does nothing when another page is shown.
        reload_document_rows();
        return;
    case TREE_SELECTION::none: return;
    }
}

// Rows without a file are told apart by their place among the top items, compared by address: the
// first is the project files, the last the memory, and a row that is neither counts as the
// dictionary. With the three rows files, dictionary and memory, the middle one falls through both
// tests. Adding a top row therefore changes what this returns.
TREE_SELECTION CTranslationProjectView::selection_of(const CTreeViewData* node) const {
    if (!node) return TREE_SELECTION::none;
    if (!node->file) {
        const std::list<CTreeViewData>& top = top_items();
        if (node == &top.front()) return TREE_SELECTION::project_files;
        if (node == &top.back()) return TREE_SELECTION::project_memory;
        return TREE_SELECTION::project_dictionary;
    }
    if (node->file->kind == NODE_FOLDER) return TREE_SELECTION::folder;
    if (node->file->kind == NODE_DATA_FILE) return TREE_SELECTION::data_file;
    return TREE_SELECTION::none;
}

CDataFile* CTranslationProjectView::selected_data_file() const {
    CTreeViewData* node = selected_item();
    // The cast is valid because selection_of has already checked the file's kind. Every other
    // selection, and no selection, gives null.
    return selection_of(node) == TREE_SELECTION::data_file ? static_cast<CDataFile*>(node->file) : nullptr;
}

// Asking the display which formats the clipboard holds waits for the clipboard's owner, which
// may be a program that does not answer at all; the idle pass must never wait on it. So the
// question goes out without waiting and the availability follows the latest answer. An answer
// arrives as an event, which brings another idle pass: asking again at once kept the program
// busy answering itself, so a new question waits a moment after each answer.
bool CTranslationProjectView::clipboard_offers_text() {
    // A question goes out only if none is still open, the last answer is at least
    // CLIPBOARD_REASK_MS old or never came, and there is a window to receive the event.
    const bool answer_is_fresh =
        clipboard_answered_at_ && ticks_between(*clipboard_answered_at_, tick_source().now()) < CLIPBOARD_REASK_MS;
    // When the request could not be sent the flag stays false, so the next call tries again
    // instead of waiting for an answer that will not come.
    if (!clipboard_question_out_ && !answer_is_fresh && work_view_)
        clipboard_question_out_ = wxTheClipboard->IsSupportedAsync(work_view_);
    // This is the latest answer, not the one just asked for: a change of the clipboard shows only
    // after the next event.
    return clipboard_has_text_;
}

COMMAND_STATE CTranslationProjectView::command_state() {
    COMMAND_STATE state;
    state.kind = project().kind;
    state.selection = selection_of(selected_item());
    const CDataFile* file = selected_data_file();
    // No selected document counts as having a folder, so this value can be false only for a
    // document that belongs to none.
    state.file_folder_exists = !file || file->parent != nullptr;
    const bool offers_clipboard_import = state.kind == PROJECT_TRANSLATION &&
                                         (state.selection == TREE_SELECTION::data_file ||
                                          state.selection == TREE_SELECTION::folder ||
                                          state.selection == TREE_SELECTION::project_files);
    // Asking the clipboard is a round trip to the display: only where it decides something.
    state.clipboard_has_text = offers_clipboard_import && clipboard_offers_text();
    state.dictionary_has_terms = !project().dictionary.snapshot()->entries.empty();
    state.memory_has_records = !project().memory.records.empty();
    state.file_exports_clipboard = file && file->processor && file->processor->supports_clipboard();
    state.word_pickup = work_panel_ && work_panel_->word_pickup();
    // Uses the same test as patch_source, so the command is offered for exactly the units it would
    // act on.
    state.unit_patchable = patchable_row().has_value();
    return state;
}

int CTranslationProjectView::is_command_enabled(int command) {
    // The command table works from a selected row; with none, the base class decides.
    if (!selected_item()) return CProjectWindow::is_command_enabled(command);
    return command_availability(command, command_state());
}

// Finds the folder an import goes into together with the tree row that stands for it. For a
// selected document that is the folder around it, so the import lands beside it. When the result
// is false the outputs may be null or half filled and must not be used.
bool CTranslationProjectView::import_target(CFolder*& folder, CTreeViewData*& parent) const {
    CTreeViewData* node = selected_item();
    switch (selection_of(node)) {
    case TREE_SELECTION::data_file:
        folder = node->file->parent;
        parent = node->parent;
        return folder && parent;
    case TREE_SELECTION::folder:
        folder = static_cast<CFolder*>(node->file);
        parent = node;
        return true;
    case TREE_SELECTION::project_files:
        folder = &project().root;
        parent = node;
        return true;
    default: return false;
    }
}

// Accelerators reach here without the menu's enabling, so every command asks the availability
// table first: what the menu shows unavailable never runs.
void CTranslationProjectView::on_command(int command) {
    // These commands go straight to the work panel, ahead of the availability test and without
    // ending the open edit.
    if (command_runs_unconditionally(command)) {
        if (work_panel_) work_panel_->on_notice(command);
        return;
    }
    if (!command_may_run(command, command_state())) return;
    // Comes after the availability test, so a command that may not run leaves the open edit alone.
    // If the edit cannot be ended, the command is dropped.
    if (command_ends_edit_first(command) && !end_edit()) return;
    CFolder* folder = nullptr;
    CTreeViewData* parent = nullptr;
    switch (command) {
    case CMD_IMPORT_FILE:
        if (import_target(folder, parent)) import_files(*folder, parent);
        return;
    case CMD_IMPORT_CLIPBOARD:
        if (import_target(folder, parent)) import_clipboard(*folder, *parent);
        return;
    case CMD_EXPORT_FILE:
        if (CDataFile* file = selected_data_file()) export_file(*file);
        return;
    case CMD_EXPORT_CLIPBOARD:
        if (CDataFile* file = selected_data_file()) export_to_clipboard(*file);
        return;
    case CMD_WORD_PICKUP:
        if (work_panel_) work_panel_->toggle_word_pickup();
        return;
    case CMD_IMPORT_DICTIONARY: return import_dictionary();
    case CMD_IMPORT_MEMORY: return import_memory();
    case CMD_EXPORT_MEMORY:
        if (!project().memory.records.empty()) export_memory();
        return;
    case CMD_LLM_BATCH_TRANSLATE:
    case CMD_LLM_BATCH_REVIEW:
        if (CDataFile* file = selected_data_file()) run_llm_batch(command, *file);
        return;
    case CMD_PRETRANSLATE:
    case CMD_REFERENCE_TRANSLATION:
        if (CDataFile* file = selected_data_file()) fill_document(command, *file);
        return;
    case CMD_FIND_REPLACE:
        find_and_replace();
        return;
    case CMD_EDIT_SOURCE:
        patch_source();
        return;
    case CMD_WORD_FREQUENCY:
    case CMD_PHRASE_EXTRACTION:
        run_word_tool_on_selection(command);
        return;
    default: CProjectWindow::on_command(command);
    }
}

void CTranslationProjectView::run_word_tool_on_selection(int command) {
    CTreeViewData* node = selected_item();
    const TREE_SELECTION selection = selection_of(node);
    // The tools read stored text, so the open edit has to be stored first; if it cannot be, no
    // window opens.
    if (!end_edit()) return;
    // The window's words go into the project dictionary as a new snapshot when it closes; the
    // lookups then look the current unit up again.
    const bool phrases = command == CMD_PHRASE_EXTRACTION;
    // Folders, documents and the project's root all go through the same call as CBaseFile; only
    // the memory, which is not a tree file, needs functions of its own.
    const auto on_item = [&](const CBaseFile& item) {
        return phrases ? extract_phrases(owner(), project(), item) : show_word_frequency(owner(), project(), item);
    };
    bool changed = false;
    switch (selection) {
    case TREE_SELECTION::project_memory:
        changed = phrases ? extract_phrases_for_tm(owner(), project(), project().memory)
                          : show_word_frequency_for_tm(owner(), project(), project().memory);
        break;
    case TREE_SELECTION::project_files: changed = on_item(project().root); break;
    case TREE_SELECTION::folder:
    case TREE_SELECTION::data_file: changed = on_item(*node->file); break;
    default: break;
    }
    apply_changes(changed ? 1u : 0u);
}

void CTranslationProjectView::fill_document(int command, CDataFile& file) {
    // As for the language-model runs: the lookups of the shown document stand still while the
    // run writes its units, and look the current unit up again afterwards.
    stop_background_work();
    // The term bases belong to the work panel. Without a panel the run is started with null.
    const CProjectTermMatcher* terms = work_panel_ ? work_panel_->term_matcher() : nullptr;
    const bool filled = command == CMD_PRETRANSLATE ? run_pretranslation(owner(), project(), file, terms)
                                                    : run_reference_translation(owner(), project(), file);
    if (filled) reload_document_rows();
    // Called whether or not anything was filled, because the lookups were stopped above in either
    // case.
    apply_changes(0);
}

void CTranslationProjectView::run_llm_batch(int command, CDataFile& file) {
    // The run writes records that the lookups of the shown document read: they stand still
    // until it has ended, then look the current unit up again.
    stop_background_work();
    const CProjectTermMatcher* terms = work_panel_ ? work_panel_->term_matcher() : nullptr;
    const bool changed = command == CMD_LLM_BATCH_TRANSLATE ? run_llm_batch_translation(owner(), project(), file, terms)
                                                             : run_llm_batch_revision(owner(), project(), file, terms);
    if (changed) reload_document_rows();
    // Needed after an unchanged run too, since the lookups were stopped before it began.
    apply_changes(0);
}

void CTranslationProjectView::show_page(CSubPanelControl* page) {
    work_view_->set_active_panel(page);
}

// Prepares the memory page one step per idle event, so the window keeps responding between steps.
// While the work area is not on screen the handler returns but stays bound and tries again at a
// later idle event. Once the page is gone, has been shown or has no step left, it unbinds for
// good.
void CTranslationProjectView::prepare_memory_page(wxIdleEvent& event) {
    event.Skip();
    if (!work_view_->IsShownOnScreen()) return;
    CProjectTranslationMemoryView* page = memory_view_.get();
    if (page && !page->IsShown() && page->prepare_step()) {
        // Idle events come only after other events; without this request the remaining steps would
        // wait for the user to do something.
        event.RequestMore();
        return;
    }
    work_view_->Unbind(wxEVT_IDLE, &CTranslationProjectView::prepare_memory_page, this);
}

void CTranslationProjectView::open_item(CTreeViewData& item) {
    const TREE_SELECTION selection = selection_of(&item);
    if (selection == TREE_SELECTION::project_dictionary && dictionary_view()) {
        // The rows are made anew before the page is shown, so changes made while it was hidden are
        // included.
        dictionary_view()->reset_rows();
        show_page(dictionary_view());
        return;
    }
    if (selection == TREE_SELECTION::project_memory && memory_view_) {
        memory_view_->reset_rows();
        show_page(memory_view_.get());
        return;
    }
    if (selection == TREE_SELECTION::folder || selection == TREE_SELECTION::project_files) {
        // Null asks the view to count from the project's root; the cast is reached only for a
        // folder row.
        statistic_view_->show_statistics(selection == TREE_SELECTION::folder ? static_cast<CFolder*>(item.file) : nullptr);
        show_page(statistic_view_.get());
        return;
    }
    CDataFile* file = selection == TREE_SELECTION::data_file ? static_cast<CDataFile*>(item.file) : nullptr;
    // Rows of another kind, and documents when there is no work panel, show the blank page instead
    // of leaving the previous content beside a new selection.
    if (!file || !work_panel_) {
        show_page(blank_page_.get());
        return;
    }
    wxBusyCursor wait;
    if (work_view_->active_panel() == work_panel_.get()) {
        // The same page shows another document: it gives up its edit and lookups first.
        work_panel_->end_edit();
        // The page is not switched in this branch, so the panel is deactivated and activated by
        // hand around the change of document.
        work_panel_->deactivate();
        work_panel_->open_data_file(*file);
        work_panel_->activate();
        return;
    }
    // Opened before the page is shown, so the panel does not first appear with the previous
    // document.
    work_panel_->open_data_file(*file);
    show_page(work_panel_.get());
}

std::u16string CTranslationProjectView::get_status_text() {
    // The counts belong to the document page; while another page is shown the status text is
    // empty.
    if (!work_panel_ || work_view_->active_panel() != work_panel_.get()) return {};
    return wide(record_count_status(work_panel_->current_row(), work_panel_->shown_rows()));
}

// With no work area or no active page there is nothing to end, which counts as success. False
// means that the page kept its edit open, and callers must then give up what they were about to
// do.
bool CTranslationProjectView::end_edit() {
    CSubPanelControl* active = work_view_ ? work_view_->active_panel() : nullptr;
    return !active || active->end_edit();
}

// The search goes to the page on screen, whatever row the tree has selected; only the document
// page also requires a selected document. The result is empty when no page can search.
std::string CTranslationProjectView::find(std::uint32_t options, std::u16string_view pattern,
                                          const std::optional<TEXT_REGEX>& expression) {
    if (memory_view_ && work_view_->active_panel() == memory_view_.get())
        return memory_view_->search_content(options, pattern, expression);
    if (dictionary_view() && work_view_->active_panel() == dictionary_view())
        return dictionary_view()->search_content(options, pattern, expression);
    if (!selected_data_file() || !work_panel_ || work_view_->active_panel() != work_panel_.get()) return {};
    return work_panel_->find(options, pattern, expression);
}

void CTranslationProjectView::select_record(const CDataFile& file, int record) {
    if (!work_panel_) return;
    if (selected_data_file() != &file) select_file(file);
    // Tested again because selecting the file may not have succeeded. Without this test the record
    // number would be applied to whichever document is still open.
    if (selected_data_file() == &file) work_panel_->select_record(record);
}

void CTranslationProjectView::stop_background_work() {
    if (work_panel_) work_panel_->stop_lookup();
}

void CTranslationProjectView::apply_changes(unsigned flags) {
    if (work_panel_) work_panel_->apply_changes(flags);
}

void CTranslationProjectView::reload_document_rows() {
    // A hidden document page is left alone: open_item opens the document again before it shows the
    // page.
    if (work_panel_ && work_view_->active_panel() == work_panel_.get()) work_panel_->reload_rows();
}

void CTranslationProjectView::set_mode(int mode) {
    if (work_panel_) work_panel_->set_tag_level(mode);
}

// Decides whether a folder may be deleted; false keeps it. Yes gives up the documents' memory
// records and asks a second time, No first moves them into the project memory, and any other
// answer cancels. For a folder with three documents of which one has records, the question comes
// once and only that one is merged.
bool CTranslationProjectView::before_delete_item(CFolder& folder) {
    std::vector<CDataFile*> files;
    collect_files_with_records(folder, files);
    if (files.empty()) return true;
    const int answer = ask(owner(), DELETE_RECORDS_QUESTION, DELETE_FILE_CAPTION);
    if (answer == wxID_YES) return confirm(owner(), DELETE_RECORDS_CONFIRMATION, DELETE_FILE_CAPTION);
    if (answer != wxID_NO) return false;
    // Taken only after the questions are answered, so no dialog is open while the memories are
    // locked, and held until all files are merged.
    std::unique_lock lock(project().memories_mutex);
    for (const CDataFile* file : files) project().memory.merge_from(file->memory);
    return true;
}

// --- the tree's context menus ---

void CTranslationProjectView::on_tree_context_menu(wxPoint point, CTreeViewData& node) {
    // Alignment projects are shown here until their own window exists; their documents are
    // alignments, which none of these menus can make or handle.
    if (project().kind == PROJECT_ALIGNMENT) return;
    switch (selection_of(&node)) {
    case TREE_SELECTION::project_files: return show_folder_menu(point, node, project().root);
    case TREE_SELECTION::project_memory: return show_memory_menu(point);
    case TREE_SELECTION::folder: return show_folder_menu(point, node, static_cast<CFolder&>(*node.file));
    case TREE_SELECTION::data_file:
        // The open edit is stored before the menu appears, so its commands work on stored text. If
        // the edit cannot be ended, no menu is shown.
        if (end_edit()) show_file_menu(point, node, static_cast<CDataFile&>(*node.file));
        return;
    case TREE_SELECTION::project_dictionary: return show_dictionary_menu(point);
    default: return;
    }
}

void CTranslationProjectView::show_memory_menu(wxPoint point) {
    switch (run_tree_menu(memory_menu(!project().memory.records.empty()), point)) {
    case MEMORY_IMPORT: return import_memory();
    case MEMORY_EXPORT: return export_memory();
    case MEMORY_CLEAR: return clear_project_memory();
    default: return;
    }
}

void CTranslationProjectView::clear_project_memory() {
    if (!confirm(owner(), "确认清除记忆库?", "项目记忆库")) return;
    // The qualification is needed: inside this class the plain name finds the member function,
    // which takes no argument.
    qelt::clear_project_memory(project());
    // The page still has rows for the records that were just removed, so they are made anew
    // straight away.
    memory_replaced();
}

// The rows of the memory page are made on the import's task, so the window thread only swaps them
// in, however many records the memory holds.
void CTranslationProjectView::import_memory() {
    MEMORY_TRANSFER_UI ui = memory_transfer_ui();
    std::optional<ROW_INDEX> rows;
    // The callback writes into a local variable by reference, so the table must not be kept beyond
    // this call.
    ui.imported = [&rows](const CDynamicTMDatabase& filled) { rows = rows_in_entry_order(filled.records.size()); };
    if (!import_project_tm(project(), ui)) return;
    // The prepared rows are used only if their number still fits the memory. Rows made for 500
    // records while the memory now holds 501 would leave one out, so in that case they are built
    // again.
    if (memory_view_ && rows && rows->size() == project().memory.records.size())
        memory_view_->reset_rows(std::move(*rows));
    else
        memory_replaced();
}

void CTranslationProjectView::export_memory() { export_project_tm(project(), memory_transfer_ui()); }

MEMORY_TRANSFER_UI CTranslationProjectView::memory_transfer_ui() {
    MEMORY_TRANSFER_UI ui = make_memory_transfer_ui(owner());
    // Nobody wants to hear of the task, so the table is returned unwrapped.
    if (!memory_task_started) return ui;
    // The capture copies the old run_task before the assignment replaces it; capturing the table
    // by reference would make the function call itself. The inner function holds the task only by
    // reference and must not outlive this call.
    ui.run_task = [this, run = ui.run_task](std::string_view caption, const CTaskRunner::TASK& task) {
        return run(caption, [this, &task](CTaskProgress& progress) {
            // Runs inside the task and before its work, so the listener has the progress object
            // from the beginning.
            memory_task_started(progress);
            task(progress);
        });
    };
    return ui;
}

void CTranslationProjectView::memory_replaced() {
    if (memory_view_) memory_view_->reset_rows();
}

void CTranslationProjectView::show_folder_menu(wxPoint point, CTreeViewData& node, CFolder& folder) {
    switch (run_tree_menu(folder_menu(project().kind, folder.parent != nullptr, folder.children.empty()), point)) {
    case FOLDER_IMPORT_FILES: return import_files(folder, &node);
    case FOLDER_IMPORT_BILINGUAL: return import_bilingual_file(folder);
    case FOLDER_NEW: return new_folder(folder);
    case FOLDER_DELETE: return delete_folder(folder);
    case FOLDER_RENAME: return rename_folder(folder);
    case FOLDER_EXPORT_TERMS: return export_folder_terms(folder);
    // The analysis runs first, as the argument, and its result is then placed in this folder; a
    // null result adds nothing.
    case FOLDER_MATCH_ANALYSIS: return add_analysis_result(folder, node, analyze_folder_tm_matches(owner(), project(), folder));
    case FOLDER_SIMILARITY_ANALYSIS:
        return add_analysis_result(folder, node, run_similarity_analysis(owner(), project(), folder));
    default: return;
    }
}

void CTranslationProjectView::show_file_menu(wxPoint point, CTreeViewData& node, CDataFile& file) {
    switch (run_tree_menu(file_menu(project().kind), point)) {
    case FILE_EXPORT: return export_file(file);
    case FILE_EXPORT_BILINGUAL: return export_bilingual_file(file);
    case FILE_EXPORT_UNTRANSLATED:
        if (end_edit()) export_untranslated(node, file);
        return;
    case FILE_EXPORT_TERMS:
        if (end_edit()) export_terms(file);
        return;
    case FILE_RENAME: return rename_document(node);
    case FILE_CLEAR_TRANSLATION:
        if (end_edit()) clear_translation(file);
        return;
    case FILE_EXPORT_REVIEW: return export_review(file);
    case FILE_IMPORT_REVIEW: return import_review(file);
    case FILE_ACCEPT_SUGGESTIONS: return accept_suggestions(file);
    case FILE_MATCH_ANALYSIS:
        // The result goes beside the analysed document, so both its folder and that folder's tree
        // row must exist. They are checked before the analysis starts, not after it has run.
        if (end_edit() && file.parent && node.parent)
            add_analysis_result(*file.parent, *node.parent, analyze_file_tm_matches(owner(), project(), file));
        return;
    case FILE_DELETE: return delete_file(node, file);
    default: return;
    }
}

void CTranslationProjectView::add_analysis_result(CFolder& folder, CTreeViewData& parent,
                                                  std::unique_ptr<CDataFile> result) {
    if (!result) return;
    // The folder takes over the result; only a document that really got a row in the tree is
    // selected.
    if (const CTreeViewData* added = add_document(folder, parent, std::move(result))) select_node(*added);
}

void CTranslationProjectView::delete_file(CTreeViewData& node, CDataFile& file) {
    if (!node.parent || !file.parent) return;
    const auto& siblings = file.parent->children;
    // The file is looked up by address among its folder's children. If it is no longer there,
    // nothing is asked and nothing removed.
    if (std::none_of(siblings.begin(), siblings.end(), [&](const auto& child) { return child.get() == &file; })) return;
    if (!confirm(owner(), "确认删除所选的文件?", "项目文件")) return;
    // A document without records is deleted after the first question alone. Otherwise the answers
    // mean the same as in before_delete_item: Yes drops the records after a further confirmation,
    // No keeps them in the project memory, Cancel leaves everything.
    if (!file.memory.records.empty()) {
        const int answer = ask(owner(), DELETE_RECORDS_QUESTION, DELETE_FILE_CAPTION);
        if (answer == wxID_CANCEL) return;
        if (answer == wxID_YES && !confirm(owner(), DELETE_RECORDS_CONFIRMATION, DELETE_FILE_CAPTION)) return;
        if (answer == wxID_NO) {
            // The lock ends with this block, so remove_node runs without it.
            std::unique_lock lock(project().memories_mutex);
            project().memory.merge_from(file.memory);
        }
    }
    // Comes last, because the records merged above belong to the file that is being removed.
    remove_node(node);
}

// --- clearing and correcting ---

void CTranslationProjectView::clear_translation(CDataFile& file) {
    CClearTranslationDlg dialog(owner());
    if (dialog.ShowModal() != wxID_OK) return;
    // The function takes the memories lock itself, so it must not be held here: a thread that
    // locks a shared_mutex twice has undefined behaviour. With no record cleared the document is
    // neither marked modified nor reloaded.
    if (clear_translations(file, dialog.mode(), dialog.note_text(), project().memories_mutex) == 0) return;
    file.modified = true;
    if (selected_data_file() == &file) reload_document_rows();
}

// --- review files and suggestions ---

namespace {

constexpr std::string_view REVIEW_FILE_FILTER = "csv文件(*.csv)";
constexpr std::string_view EXPORT_REVIEW_CAPTION = "导出审核文件";
constexpr std::string_view IMPORT_REVIEW_CAPTION = "导入审核文件";

grid::FILE_DIALOG_REQUEST review_file_request(std::string_view caption) {
    return grid::file_request({{wide(REVIEW_FILE_FILTER), u"*.csv"}}, u"csv", caption);
}

}  // namespace

// The open comment and suggestion are stored first, so the file carries what is on screen.
void CTranslationProjectView::export_review(CDataFile& file) {
    if (!file.revisions || !end_edit()) return;
    std::filesystem::path path;
    if (!grid::show_save_file_dialog(review_file_request(EXPORT_REVIEW_CAPTION), path)) return;
    const std::string error = export_review_file(file, path);
    // An empty text means success here, as in the other exports and imports of this view.
    if (!error.empty()) show_error(owner(), error, EXPORT_REVIEW_CAPTION);
}

// The open edits are stored first: left open, they would be stored over the imported notes later.
void CTranslationProjectView::import_review(CDataFile& file) {
    if (!file.revisions || !end_edit()) return;
    std::filesystem::path path;
    if (!grid::show_open_file_dialog(review_file_request(IMPORT_REVIEW_CAPTION), path)) return;
    bool changed = false;
    const std::string error = import_review_file(&file, path, changed);
    if (!error.empty()) show_error(owner(), error, IMPORT_REVIEW_CAPTION);
    // Tested apart from the error, so the rows are shown again even if the import reports both an
    // error and a change.
    if (changed && selected_data_file() == &file) reload_document_rows();
}

void CTranslationProjectView::accept_suggestions(CDataFile& file) {
    if (!file.revisions || !work_panel_) return;
    // The edit is ended only after the user agrees, so declining leaves it open. It is stored
    // before the suggestions are taken over.
    if (!confirm(owner(), "确认接受所有建议译文?", "修订项目") || !end_edit()) return;
    work_panel_->accept_all_suggestions(file);
}

// Gives the current row only when the selected document's page is on screen, the row lies within
// its records and the unit may be corrected. With 10 records a row of 10 is refused, as the last
// valid one is 9.
std::optional<std::size_t> CTranslationProjectView::patchable_row() const {
    const CDataFile* file = selected_data_file();
    if (!file || !work_panel_ || work_view_->active_panel() != work_panel_.get()) return std::nullopt;
    const std::optional<std::size_t> row = work_panel_->current_row();
    if (!row || *row >= file->records.size() || !unit_patchable(file->records[*row])) return std::nullopt;
    return row;
}

void CTranslationProjectView::patch_source() {
    CDataFile* file = selected_data_file();
    const std::optional<std::size_t> row = patchable_row();
    if (!file || !row) return;
    const int unit = static_cast<int>(*row);
    CTranslationRecord& record = file->records[*row];
    const bool patched = (record.flags & RECORD_SOURCE_PATCHED) != 0;
    // The dialog shows the source in the font kept for its language, or in the toolkit's normal
    // font when there is no font cache.
    const wxFont font = grid::font_cache() ? grid::font_cache()->get_font(project().source_language)
                                           : *wxNORMAL_FONT;
    CGetPatchTextDialog dialog(owner(), record.source, font, patched);
    // OK alone is not enough: the dialog must also have accepted its text, otherwise the record
    // stays as it is.
    if (dialog.ShowModal() != wxID_OK || !dialog.accepted()) return;
    // The document's text must be fetched while RECORD_SOURCE_PATCHED is still set. Restoring
    // clears that flag, and document_text_of would then return the record's own source.
    if (dialog.mode() == PATCH_MODE::restore) restore_source_text(record, document_text_of(*file, unit));
    else patch_source_text(record, dialog.text());
    // The record already holds its new source here, so the memory receives the new pair; the panel
    // is told last, when record and memory agree.
    store_patched_record(project(), *file, unit);
    work_panel_->source_patched(*row);
}

// --- import ---

void CTranslationProjectView::import_clipboard(CFolder& folder, CTreeViewData& parent) {
    if (!end_edit()) return;
    // Read before the options dialog opens, so a change of the clipboard while it is open does not
    // affect the import.
    const std::optional<std::u16string> text = clipboard_text();
    if (!text) return;
    std::uint32_t options = 0;
    if (!ask_import_options(owner(), IMPORT_KIND::text, options)) return;
    std::string error;
    std::unique_ptr<CDataFile> file = import_clipboard_text(*text, options, project().source_language_support, error);
    if (!error.empty()) show_error(owner(), error, IMPORT_CLIPBOARD_CAPTION);
    // The error and the document are judged separately: a message that comes together with a
    // document does not prevent it from being added.
    if (!file) return;
    if (const CTreeViewData* node = add_document(folder, parent, std::move(file))) select_node(*node);
}

void CTranslationProjectView::import_bilingual_file(CFolder& folder) {
    CTreeViewData* parent = selected_item();
    if (!parent || !end_edit()) return;
    std::filesystem::path path;
    if (!grid::show_open_file_dialog(grid::file_request({{wide(IMPORT_BILINGUAL_FILTER), u"*.csv;*.xlsx"}}, u"csv", IMPORT_BILINGUAL_CAPTION),
                                     path))
        return;
    BILINGUAL_DIRECTION direction;
    direction.source_language = project().source_language;
    direction.target_language = project().target_language;
    // Handed over as a function, so the user is asked only if the reader needs the answer.
    direction.choose_direction = [this] { return ask_direction(owner()); };
    std::vector<IMPORT_UNIT> rows;
    std::string error;
    if (!read_bilingual_units(rows, path, load_text_file, direction, error)) {
        // A failed read without a message ends the import silently.
        if (!error.empty()) show_error(owner(), error, kImportFileCaption);
        return;
    }
    std::unique_ptr<CDataFile> file = bilingual_data_file(rows, project().source_language_support, path);
    if (!file) return;
    if (const CTreeViewData* node = add_document(folder, *parent, std::move(file))) select_node(*node);
}

// --- export ---

void CTranslationProjectView::export_file(CDataFile& file) {
    if (!file.processor) return;
    CGetExportOptionDlg dialog(owner(), last_export_options(), proposed_export_name(file.name),
                               file.processor->get_file_filter(), export_choices(file.processor->format_id));
    if (dialog.ShowModal() != wxID_OK) return;
    // Kept as soon as the dialog is confirmed, even if the export then fails, so the next dialog
    // starts from the same choices.
    last_export_options() = dialog.options();
    std::string error;
    {
        // The inner block ends the wait cursor before the error message opens.
        wxBusyCursor wait;
        // The plain translation has an export function of its own; each other mode goes to
        // export_file_ex, which is told the mode.
        error = dialog.mode() == EXPORT_TRANSLATION
                    ? file.processor->export_file(dialog.path(), dialog.options())
                    : file.processor->export_file_ex(dialog.path(), dialog.options(), dialog.mode());
    }
    if (!error.empty()) show_error(owner(), error, EXPORT_FILE_CAPTION);
}

void CTranslationProjectView::export_bilingual_file(CDataFile& file) {
    std::filesystem::path path;
    if (!grid::show_save_file_dialog(grid::file_request({{wide(EXPORT_BILINGUAL_FILTER), u"*.csv"}}, u"csv", EXPORT_BILINGUAL_CAPTION),
                                     path))
        return;
    // Written directly from the records, so unlike export_file this works for a document without a
    // processor.
    const std::string error = write_bilingual_csv(path, file.records);
    if (!error.empty()) show_error(owner(), error, EXPORT_BILINGUAL_CAPTION);
}

// Unlike the file export this does not end the open edit: the clipboard gets what is committed.
void CTranslationProjectView::export_to_clipboard(CDataFile& file) {
    if (!file.processor) return;
    const EXPORT_OPTIONS options{1, 1, {}, {}};
    std::u16string text;
    const std::string error = file.processor->copy_translation_to_clipboard(file.records, options, text);
    if (!error.empty()) {
        show_error(owner(), error, EXPORT_CLIPBOARD_CAPTION);
        return;
    }
    wxClipboardLocker locker;
    // The locker offers only a negation, so two of them ask whether the clipboard was opened.
    // SetData takes over the data object, which must not be deleted here.
    if (!!locker) wxTheClipboard->SetData(new wxTextDataObject(grid::to_wx(text)));
}

namespace {

// Passed to the term exports as a function, so the dialog appears only when they call it. None
// tells them that the user chose no file.
std::optional<std::filesystem::path> choose_terms_file() {
    std::filesystem::path path;
    if (!grid::show_save_file_dialog(grid::file_request({{u"CSV文件(*.csv)", u"*.csv"}}, u"csv", PROJECT_TERMS_CAPTION), path))
        return std::nullopt;
    return path;
}

void show_terms_result(wxWindow* owner, const PROJECT_TERM_EXPORT_RESULT& result) {
    // An export that ends without a message, good or bad, shows no box.
    if (result.message.empty()) return;
    wxMessageDialog(owner, grid::utf8_to_wx(result.message), grid::utf8_to_wx(PROJECT_TERMS_CAPTION),
                    wxOK | (result.is_error ? wxICON_ERROR : wxICON_INFORMATION))
        .ShowModal();
}

}  // namespace

// The terms are searched with the lookups' own term bases, so the export lists what the translator
// saw marked in the document.
void CTranslationProjectView::export_terms(const CDataFile& file) {
    // The term bases live in the work panel; without them there is nothing to search with and the
    // export does not start.
    const CProjectTermMatcher* matcher = work_panel_ ? work_panel_->term_matcher() : nullptr;
    if (!matcher) return;
    show_terms_result(owner(), export_file_terms(project(), file, *matcher, choose_terms_file));
}

void CTranslationProjectView::export_folder_terms(const CFolder& folder) {
    const CProjectTermMatcher* matcher = work_panel_ ? work_panel_->term_matcher() : nullptr;
    if (!matcher) return;
    std::vector<CDataFile*> chosen;
    if (widgets::select_data_files(owner(), folder, chosen) == 0) return;
    // A vector of changeable files does not convert to one of const files, so the pointers are
    // copied. The files themselves are not.
    const std::vector<const CDataFile*> files(chosen.begin(), chosen.end());
    show_terms_result(owner(), export_project_terms(project(), files, *matcher, choose_terms_file));
}

void CTranslationProjectView::export_untranslated(CTreeViewData& node, CDataFile& file) {
    // Collected before the name is asked for, so a document with nothing untranslated gets only
    // the message.
    const std::vector<std::string> sources = untranslated_sources(file.records);
    if (sources.empty()) {
        wxMessageDialog(owner(), grid::utf8_to_wx(NO_UNTRANSLATED_MESSAGE), grid::utf8_to_wx(EXPORT_UNTRANSLATED_CAPTION),
                        wxOK | wxICON_INFORMATION)
            .ShowModal();
        return;
    }
    std::u16string name = wide(UNTRANSLATED_FILE_NAME);
    // The dialog starts from the default name and writes the user's choice back into the same
    // variable.
    if (!widgets::show_file_name_dialog(name, EXPORT_UNTRANSLATED_CAPTION)) return;
    std::unique_ptr<CDataFile> list = untranslated_data_file(sources, project().source_language_support, name);
    if (!list || !node.parent || !file.parent) return;
    // The list becomes a document of the project beside the original, not a file on disk.
    if (const CTreeViewData* added = add_document(*file.parent, *node.parent, std::move(list))) select_node(*added);
}

}  // namespace qelt

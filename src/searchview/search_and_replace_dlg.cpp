/*
 * Runs the modal search and replace dialog over one kind of content at a time: a data file, an
 * align file, the dictionary, a translation memory or a tree of project files. An entry point
 * wraps the content in a provider, and the dialog's view works on that provider until the window
 * closes. Once the dialog is gone, the entry point reads the provider to learn what changed,
 * writes or hands over the changes and marks the project where needed. A hit the user goes to
 * comes back through record_index, apart from the returned bool.
 */
#include "searchview/search_and_replace_dlg.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <mutex>
#include <shared_mutex>

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "search/search_history.h"
#include "search/search_review.h"
#include "searchview/search_and_replace_view.h"
#include "searchview/search_sentence_list.h"
#include "searchview/search_settings_view.h"

namespace qelt {

namespace {

// Runs the dialog over the content; the dialog is gone when this returns.
void run_dialog(wxWindow* parent, const CProjectFile& project, CSearchAndReplaceContentProvider& provider,
                int* record_index) {
    CSearchAndReplaceDlg dialog(parent, project, provider, record_index);
    dialog.ShowModal();
}

}  // namespace

CSearchAndReplaceDlg::CSearchAndReplaceDlg(wxWindow* parent, const CProjectFile& project,
                                           CSearchAndReplaceContentProvider& provider, int* record_index)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(SEARCH_DIALOG_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    view_ = new CSearchAndReplaceView(this, project, provider);
    // The history pane is given the view, so the view has to exist first. The callbacks set
    // further down use both.
    history_ = new CSearchAndReplaceSettingsView(this, *view_, search_history());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(view_, wxSizerFlags(1).Expand());
    layout->Add(history_, wxSizerFlags().Expand());
    history_->SetMinSize(wxSize(-1, SEARCH_HISTORY_PANE_HEIGHT));
    layout->Show(history_, false);
    SetSizer(layout);
    SetClientSize(FromDIP(wxSize(880, 360)));
    // Taken while the history pane is hidden, so this is the size of the whole window, frame
    // included, for the view alone. The pane's height is added on top when it shows.
    minimum_size_ = GetSize();
    apply_minimum_size();

    view_->on_more = [this] { toggle_history(); };
    view_->on_caption = [this](const std::string& caption) { SetTitle(grid::utf8_to_wx(caption)); };
    view_->on_parameter_used = [this](const SEARCH_PARAMETER& parameter) { history_->add_to_history(parameter); };
    view_->on_mode_changed = [this] { history_->refresh_list(); };
    // The pointer is kept by the handler and written while the dialog runs, so it must outlive the
    // dialog. With null, no handler is set here and going to a hit does not close the window.
    if (record_index != nullptr) {
        view_->hit_grid().on_goto_hit = [this, record_index](CMatchSegmentInfo& hit) {
            *record_index = static_cast<int>(hit.record_index);
            // Closing from inside the grid's own handler would destroy the grid under it.
            CallAfter([this] { close_dialog(); });
        };
    }
    // The event is not skipped, so closing from the title bar takes the same path as Esc and
    // commits the replacements first.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close_dialog(); });
    // The dialog has no "取消" button for the toolkit to press on Esc; an open note editor takes
    // Esc itself.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const grid::CGridInplaceEditor* editor = history_->parameter_grid().editor_model().open_editor();
        if (event.GetKeyCode() != WXK_ESCAPE || (editor != nullptr && editor->visible)) return event.Skip();
        close_dialog();
    });
    CentreOnParent();
}

void CSearchAndReplaceDlg::apply_minimum_size() {
    const int extra = history_->IsShown() ? SEARCH_HISTORY_PANE_HEIGHT : 0;
    SetMinSize(wxSize(minimum_size_.x, minimum_size_.y + extra));
}

// Grows or shrinks the window by the pane's height, so the view keeps its own: a client height of
// 360 becomes 360 plus the pane, and 360 again on the next call. The minimum is changed before the
// size, as the larger minimum would hold the window back when it shrinks.
void CSearchAndReplaceDlg::toggle_history() {
    const wxSize client = GetClientSize();
    const bool show = !history_->IsShown();
    GetSizer()->Show(history_, show);
    apply_minimum_size();
    SetClientSize(client.x, client.y + (show ? SEARCH_HISTORY_PANE_HEIGHT : -SEARCH_HISTORY_PANE_HEIGHT));
    Layout();
}

// EndModal needs a running modal loop, so a queued close that arrives after the loop has ended
// does nothing.
void CSearchAndReplaceDlg::close_dialog() {
    // An interrupted commit keeps the dialog open with the replacements still pending: nothing is
    // lost, and closing again writes them.
    if (!IsModal() || !view_->commit_replacements()) return;
    set_default_search_options(view_->option_bits());
    // The code says nothing about the outcome: run_dialog drops it, and callers look at the
    // provider and the record index.
    EndModal(wxID_CANCEL);
}

bool CSearchAndReplaceDlg::run_for_data_file(wxWindow* parent, CProjectFile& project, CDataFile& file,
                                             int* record_index) {
    *record_index = -1;
    CSearchAndReplaceDataFileProvider provider(file);
    provider.source_read_only = true;
    run_dialog(parent, project, provider, record_index);
    // On false the changed records are not handed to the project, though record_index may already
    // name a hit.
    if (!provider.commit()) return false;
    if (!provider.changed_records().empty()) {
        const wxBusyCursor busy;
        hand_modified_records_to_project(project, file, provider.changed_records());
    }
    return true;
}

bool CSearchAndReplaceDlg::run_for_align_file(wxWindow* parent, CProjectFile& project, CAlignFile& file,
                                              int* record_index) {
    *record_index = -1;
    CSearchAndReplaceAlignFileProvider provider(file);
    run_dialog(parent, project, provider, record_index);
    return provider.commit();
}

bool CSearchAndReplaceDlg::run_for_dictionary(wxWindow* parent, CProjectFile& project, int* record_index) {
    *record_index = -1;
    // The search reads the dictionary as published when it opens; the dialog is modal, so that is
    // still the published one when the replacements are applied to a copy and published.
    const DICTIONARY_SNAPSHOT searched = project.dictionary.snapshot();
    CSearchAndReplaceDictionaryProvider provider(*searched);
    run_dialog(parent, project, provider, record_index);
    // False means that nothing was replaced, not that no hit was chosen: record_index may still
    // hold one, with its number unchanged.
    if (!provider.modified || provider.working_copies().empty()) return false;
    // Entries emptied by a replacement go: the chosen entry moves up past them, or is gone.
    if (*record_index >= 0) *record_index = static_cast<int>(provider.index_after_apply(*record_index));
    const wxBusyCursor busy;
    // The project is marked modified when the edit reports a change; the function returns true
    // either way.
    if (project.dictionary.edit([&provider](CDynamicDictionaryDatabase& dictionary) {
            return dictionary.apply_edits(provider.working_copies());
        }))
        project.modified = true;
    return true;
}

bool CSearchAndReplaceDlg::run_for_translation_memory(wxWindow* parent, CProjectFile& project,
                                                      CDynamicTMDatabase& memory, int* record_index) {
    *record_index = -1;
    CSearchAndReplaceTranslationMemoryProvider provider(memory);
    run_dialog(parent, project, provider, record_index);
    if (!provider.modified || provider.working_copies().empty()) return false;
    // Maps the hit from the numbering before the edits to the one after them, as for the
    // dictionary.
    if (*record_index >= 0) *record_index = static_cast<int>(provider.index_after_apply(*record_index));
    const wxBusyCursor busy;
    // Declared outside the block so that the result outlives the lock, which is held for the
    // replacement alone.
    bool changed = false;
    {
        // Lookups on other threads read the memory under the shared lock.
        const std::unique_lock lock(project.memories_mutex);
        changed = memory.replace_records(provider.working_copies());
    }
    if (changed) project.modified = true;
    return true;
}

void CSearchAndReplaceDlg::run_for_project_files(wxWindow* parent, CProjectFile& project, CBaseFile& node) {
    // Owns the providers, while root is a plain pointer, so the vector has to stay until the last
    // use below.
    std::vector<std::unique_ptr<CSearchAndReplaceContentProvider>> providers;
    CSearchAndReplaceContentProvider* root = build_content_provider(providers, node);
    if (root == nullptr) {
        show_information(parent, "没有可搜索的内容。", SEARCH_DIALOG_CAPTION);
        return;
    }
    const bool translation = project.kind == PROJECT_TRANSLATION;
    if (translation) root->source_read_only = true;
    run_dialog(parent, project, *root, nullptr);
    // Projects of other kinds are done after the commit; handing over modified records is for
    // translation projects.
    if (!root->commit() || !translation) return;
    std::vector<CSearchAndReplaceContentProvider*> files;
    root->collect_providers(files, PROVIDER_KIND_DATA_FILE);
    for (CSearchAndReplaceContentProvider* found : files) {
        // The cast relies on the kind asked for above: collecting another kind here would make it
        // invalid.
        auto& file_provider = static_cast<CSearchAndReplaceDataFileProvider&>(*found);
        if (file_provider.changed_records().empty()) continue;
        const wxBusyCursor busy;
        hand_modified_records_to_project(project, file_provider.file(), file_provider.changed_records());
    }
}

}  // namespace qelt

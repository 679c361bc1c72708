/*
 * Turns the two patterns and the option boxes into a compiled parameter, runs it over the content
 * provider in a task behind a progress window, and lets the user review the hits. The results
 * object holds the hits and the current parameter; the grid only points at those hits, and ticks
 * and previews are changed in them directly. Searching, re-running a stored search and switching
 * the mode all pass through the commit first, and stop if it is interrupted. Button states are
 * derived afresh from the hits and the mode after a change. The owner learns of captions, used
 * parameters and mode changes through callbacks.
 */
#include "searchview/search_and_replace_view.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/worker_pool.h"
#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "search/search_review.h"
#include "searchview/get_replace_info_dlg.h"
#include "searchview/search_sentence_list.h"
#include "widgets/progress_dialog.h"

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// The ampersand marks the keyboard mnemonic. The constructor passes false, matching the mode box,
// which starts clear.
const char* replace_label(bool source_mode) { return source_mode ? "替换原文(&R)" : "替换译文(&R)"; }

}  // namespace

// The provider is kept by reference and read by later searches, so it must outlive this pane. The
// controls are children of the pane and wx destroys them with it. Their creation order is also the
// Tab order, so moving a line here moves the control in keyboard navigation.
CSearchAndReplaceView::CSearchAndReplaceView(wxWindow* parent, const CProjectFile& project,
                                             CSearchAndReplaceContentProvider& provider)
    : wxPanel(parent, wxID_ANY), provider_(provider) {
    auto* source_label = new wxStaticText(this, wxID_ANY, ui("原文:"));
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter would not
    // start the search bound below.
    source_pattern_ = new wxTextCtrl(this, ID_SEARCH_SOURCE_PATTERN, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_PROCESS_ENTER);
    auto* target_label = new wxStaticText(this, wxID_ANY, ui("译文:"));
    target_pattern_ = new wxTextCtrl(this, ID_SEARCH_TARGET_PATTERN, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_PROCESS_ENTER);
    regex_ = new wxCheckBox(this, ID_SEARCH_REGEX, ui("正则表达式(&X)"));
    replace_source_ = new wxCheckBox(this, ID_SEARCH_REPLACE_SOURCE, ui("替换原文(&O)"));
    replace_source_->Enable(!provider.source_read_only);
    hits_ = new CSearchSentenceList(this, project);
    hits_->SetId(ID_SEARCH_HITS);
    hits_->SetWindowStyleFlag(hits_->GetWindowStyleFlag() | wxBORDER_THEME);
    select_all_ = new wxButton(this, ID_SEARCH_SELECT_ALL, ui("全选(&A)"));
    clear_ = new wxButton(this, ID_SEARCH_CLEAR, ui("清除(&L)"));
    ignore_case_ = new wxCheckBox(this, ID_SEARCH_IGNORE_CASE, ui("忽略大小写(&I)"));
    whole_word_ = new wxCheckBox(this, ID_SEARCH_WHOLE_WORD, ui("全字匹配(&W)"));
    auto* search = new wxButton(this, ID_SEARCH_RUN, ui("搜索(&S)"));
    replace_ = new wxButton(this, ID_SEARCH_REPLACE, ui(replace_label(false)));
    withdraw_ = new wxButton(this, ID_SEARCH_WITHDRAW, ui("取消替换(&U)"));
    auto* more = new wxButton(this, ID_SEARCH_MORE, ui("更多(&M)..."));
    set_option_bits(default_search_options());

    const int gap = FromDIP(6);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(source_label, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    top->Add(source_pattern_, wxSizerFlags(1).CentreVertical().Border(wxRIGHT, 2 * gap));
    top->Add(target_label, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    top->Add(target_pattern_, wxSizerFlags(1).CentreVertical().Border(wxRIGHT, 2 * gap));
    top->Add(regex_, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    top->Add(replace_source_, wxSizerFlags().CentreVertical());
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : std::initializer_list<wxWindow*>{select_all_, clear_, ignore_case_, whole_word_})
        bottom->Add(control, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    // The stretch takes the spare width, keeping the ticking and option controls at the left edge
    // and the action buttons at the right.
    bottom->AddStretchSpacer();
    for (wxWindow* control : std::initializer_list<wxWindow*>{search, replace_, withdraw_})
        bottom->Add(control, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    bottom->Add(more, wxSizerFlags().CentreVertical());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(top, wxSizerFlags().Expand().Border(wxALL, gap));
    // The only item with a vertical proportion, so the grid gets all the height the pane gains.
    layout->Add(hits_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(bottom, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizer(layout);

    search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_search(); });
    for (wxTextCtrl* field : {source_pattern_, target_pattern_})
        field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_search(); });
    select_all_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { set_ticks(true); });
    clear_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { set_ticks(false); });
    replace_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_replace(); });
    withdraw_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_withdraw(); });
    more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The callbacks may be unset, and calling an empty std::function throws, hence the test
        // before each call.
        if (on_more) on_more();
    });
    replace_source_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { on_toggle_mode(); });
    // The grid flips a clicked hit's tick itself; only the buttons that depend on the ticks need
    // refreshing.
    hits_->on_check_changed = [this] { update_buttons(); };
    update_buttons();
    // Built at the first pause after the window is up rather than by the first press of "替换译文",
    // of which building the box's controls took a third; so are the progress window and the wait
    // cursor, whose theme the first search of a process otherwise loaded, 11 M instructions.
    CallAfter([this] {
        replace_dialog();
        widgets::prepare_progress_window();
    });
}

bool CSearchAndReplaceView::source_mode() const { return replace_source_->GetValue(); }

// Covers only the bits that have a box here: regex and whole word ticked give SEARCH_REGEX |
// SEARCH_WHOLE_WORD. SEARCH_REPLACE_FORMAT is never set here, and the replace mode is read
// separately through source_mode().
std::uint16_t CSearchAndReplaceView::option_bits() const {
    std::uint16_t options = 0;
    if (regex_->GetValue()) options |= SEARCH_REGEX;
    if (ignore_case_->GetValue()) options |= SEARCH_IGNORE_CASE;
    if (whole_word_->GetValue()) options |= SEARCH_WHOLE_WORD;
    return options;
}

// Bits without a box are ignored. SetValue sends no checkbox event, so this starts nothing.
void CSearchAndReplaceView::set_option_bits(std::uint16_t options) {
    regex_->SetValue((options & SEARCH_REGEX) != 0);
    ignore_case_->SetValue((options & SEARCH_IGNORE_CASE) != 0);
    whole_word_->SetValue((options & SEARCH_WHOLE_WORD) != 0);
}

void CSearchAndReplaceView::on_search() {
    SEARCH_PATTERN_ERROR error = SEARCH_PATTERN_ERROR::none;
    auto parameter = make_search_parameter(grid::from_wx(source_pattern_->GetValue()),
                                           grid::from_wx(target_pattern_->GetValue()), option_bits(), error);
    if (!parameter) {
        show_error(this, search_pattern_message(error), SEARCH_DIALOG_CAPTION);
        // The message comes first; the focus then lands in the field whose pattern failed. Other
        // errors leave it where it was.
        if (error == SEARCH_PATTERN_ERROR::bad_source) source_pattern_->SetFocus();
        if (error == SEARCH_PATTERN_ERROR::bad_target) target_pattern_->SetFocus();
        return;
    }
    if (!run_search(std::move(parameter))) return;
    // The local parameter has been moved away by now, so the one the results hold is reported.
    if (on_parameter_used && results_.parameter()) on_parameter_used(*results_.parameter());
}

bool CSearchAndReplaceView::commit_replacements() {
    // With nothing pending there are no texts to make, so no task or progress window is started.
    if (!results_.has_pending_replacements()) {
        results_.commit_replacements();
        return true;
    }
    // The grid paints from the texts the task reads, on the window thread, which must never wait.
    hits_->clear_hits();
    // Stays empty when the task is interrupted, which is how the code below tells that from a
    // finished one.
    std::optional<std::vector<RECORD_REWRITE>> rewrites;
    widgets::run_with_progress(this, u"查找和替换",
                               [&](CTaskProgress& progress) { rewrites = results_.prepare_commit(&progress); });
    if (!rewrites) {
        show_results();
        return false;
    }
    // Runs on the window thread after the task has ended, and must precede the release below,
    // which moves the rewrites away.
    results_.store_commit(*rewrites);
    // Freeing the 100,000 texts of a large commit took the window thread as long as writing them.
    release_on_worker(std::make_shared<std::vector<RECORD_REWRITE>>(std::move(*rewrites)));
    return true;
}

bool CSearchAndReplaceView::run_search(std::unique_ptr<COMPILED_SEARCH_PARAMETER> parameter) {
    // Must come first: the pending replacements live in the hits that the search is about to
    // replace.
    if (!commit_replacements()) return false;
    // The grid's rows point into the hits, which the search replaces: it shows none meanwhile.
    hits_->clear_hits();
    std::string error;
    widgets::run_with_progress(this, u"查找和替换", [&](CTaskProgress& progress) {
        // The parameter is moved out here, so this task body can run only once.
        error = results_.run_search(provider_, std::move(parameter), &progress);
    });
    // Every new hit starts ticked. This precedes showing them, because the button states are
    // worked out from the hits.
    set_all_ticks(results_.hits(), true);
    show_results();
    // An error does not hold back the results or change the return value: true means the search
    // was run, not that it succeeded or found anything.
    if (!error.empty()) show_error(this, error, SEARCH_DIALOG_CAPTION);
    return true;
}

void CSearchAndReplaceView::run_stored_search(const SEARCH_PARAMETER& stored) {
    auto parameter = std::make_unique<COMPILED_SEARCH_PARAMETER>();
    // The stored flags are copied whole, including bits that have no box, and are in place before
    // the pattern setters run.
    parameter->flags = stored.flags;
    parameter->replacement = stored.replacement;
    // Both patterns are compiled before anything else is touched, so a failure leaves the
    // controls, the hits and the pending replacements as they were.
    if (!parameter->set_source_pattern(stored.source_pattern) || !parameter->set_target_pattern(stored.target_pattern))
        return;
    // The controls show the stored search only once the last one's replacements are written.
    if (!commit_replacements()) return;
    set_option_bits(stored.flags);
    // ChangeValue, unlike SetValue, sends no text event.
    source_pattern_->ChangeValue(grid::to_wx(stored.source_pattern));
    target_pattern_->ChangeValue(grid::to_wx(stored.target_pattern));
    // on_parameter_used is not called on this path, so a repeated search is not reported as a
    // newly used one.
    run_search(std::move(parameter));
}

// The grid keeps a pointer to each element of the hits vector. Adding or removing hits afterwards
// invalidates those pointers, so the rows must be set again after such a change.
void CSearchAndReplaceView::show_results() {
    hits_->show_hits(results_.hits());
    update_caption();
    update_buttons();
}

void CSearchAndReplaceView::update_caption() {
    if (on_caption) on_caption(search_dialog_caption(results_.hits().size()));
}

// Depends only on the hits and the mode, so it can be called at any time, and has to be called
// after ticks, previews or the mode change.
void CSearchAndReplaceView::update_buttons() {
    const SEARCH_REVIEW_BUTTONS buttons = search_review_buttons(results_.hits(), source_mode());
    select_all_->Enable(buttons.select_all);
    clear_->Enable(buttons.clear);
    replace_->Enable(buttons.replace);
    withdraw_->Enable(buttons.withdraw);
}

// For changes made inside the existing hits. Unlike show_results it keeps the scroll position and
// the current row, which show_hits resets to the first.
void CSearchAndReplaceView::repaint_hits() {
    hits_->invalidate_body();
    update_buttons();
}

void CSearchAndReplaceView::set_ticks(bool ticked) {
    if (set_all_ticks(results_.hits(), ticked)) repaint_hits();
}

// Whichever comes first, the deferred call from the constructor or a press of the replace button,
// builds the dialog; later calls reuse it. As a child of this pane it is destroyed with it.
CGetReplaceInfoDlg& CSearchAndReplaceView::replace_dialog() {
    if (replace_dialog_ == nullptr) replace_dialog_ = new CGetReplaceInfoDlg(this);
    return *replace_dialog_;
}

void CSearchAndReplaceView::on_replace() {
    COMPILED_SEARCH_PARAMETER* parameter = results_.parameter();
    if (parameter == nullptr) return;
    const bool source = source_mode();
    // The dialog works on the current parameter itself; the flags and the replacement text are
    // read back from it below.
    if (replace_dialog().ask(source ? "替换原文" : "替换译文", *parameter) != wxID_OK) return;
    if (!can_preview_replacements(*parameter, source)) return;
    // Stays empty for a plain replacement, so the error test after both branches finds nothing to
    // show then.
    REPLACEMENT_PREVIEW preview;
    bool changed = false;
    // A plain replacement is set on each hit in place, a few milliseconds over the largest
    // searches; only a format reads and matches every hit's text again, and runs as a task.
    if ((parameter->flags & SEARCH_REPLACE_FORMAT) == 0) {
        changed = apply_plain_replacement(results_.hits(), parameter->replacement, source);
    } else {
        widgets::run_with_progress(this, u"查找和替换", [&](CTaskProgress& progress) {
            // The task only collects its outcome in the preview. The hits, which the grid still
            // shows, are changed afterwards on the window thread.
            preview = compute_replacements(results_.hits(), *parameter, source, &progress);
        });
        changed = apply_replacements(results_.hits(), preview, source);
    }
    if (changed) repaint_hits();
    if (!preview.error.empty()) show_error(this, preview.error, SEARCH_DIALOG_CAPTION);
    // Reported even when no hit changed or the preview brought an error.
    if (on_parameter_used) on_parameter_used(*parameter);
}

void CSearchAndReplaceView::on_withdraw() {
    if (!confirm(this, "确认取消替换结果?", "取消替换")) return;
    // Repaints only when a replacement was really withdrawn.
    if (withdraw_replacements(results_.hits())) repaint_hits();
}

// The box has changed its state already when this runs.
void CSearchAndReplaceView::on_toggle_mode() {
    const bool source = source_mode();
    if (!confirm(this, source ? "确认切换为替换原文?" : "确认切换为替换译文?", SEARCH_DIALOG_CAPTION)) {
        // Puts the old mode back. SetValue raises no checkbox event, so this function is not
        // entered again.
        replace_source_->SetValue(!source);
        return;
    }
    if (!commit_replacements()) {
        replace_source_->SetValue(!source);
        // The interrupted commit refreshed the buttons while the box still showed the new mode, so
        // they are worked out again for the restored one.
        update_buttons();
        return;
    }
    results_.hits().clear();
    update_caption();
    update_buttons();
    // The label changes only here, once neither a refusal nor an interruption can turn the switch
    // back.
    replace_->SetLabel(ui(replace_label(source)));
    if (on_mode_changed) on_mode_changed();
}

}  // namespace qelt

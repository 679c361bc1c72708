/*
 * Moves one sentence's review note between the document's revisions and the editors that show it,
 * and compares the suggestion with the translation. A change of sentence or document first commits
 * what was typed, then points file_ and record_ at the new place and refills the editors. Edits,
 * fills and accepted suggestions restart a short timer, and the comparison runs when it has ticked
 * twice undisturbed. The project kind decides who may do what: proofreading writes notes and
 * toggles the lock, other kinds read them, accept and answer.
 */
#include "editor/extra_panel.h"

#include <wx/toplevel.h>

#include "editor/add_message_dialog.h"
#include "editor/sentence_editor_view.h"
#include "grid/font_cache.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/review_notes.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

std::string editor_text(wxStyledTextCtrl& editor) {
    // The length comes from the editor and not from a terminator, so a zero byte inside the text
    // does not cut it short.
    const wxCharBuffer text = editor.GetTextRaw();
    return std::string(text.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// Null when the document keeps no revisions or this record has no entry. The result points into
// the document's own map.
const REVISION_ENTRY* note_of(const CDataFile& file, int record) {
    if (!file.revisions)
        return nullptr;
    const auto found = file.revisions->find(static_cast<std::uint32_t>(record));
    return found == file.revisions->end() ? nullptr : &found->second;
}

// The side a message written in this project belongs to.
std::uint32_t writer_side(PROJECT_KIND kind) {
    return kind == PROJECT_PROOFREADING ? REVIEW_SIDE_PROOFREADING : REVIEW_SIDE_REVISION;
}

}  // namespace

CTranslationExtraPanel::CTranslationExtraPanel(wxWindow* parent, CProjectFile& project)
    : CSplitterWindowImpl(parent, BAR::vertical, REVISION_PANEL_LAYOUT), project_(project),
      proofreading_(new CTranslationProofreadingPanel(this, project.kind)),
      suggestion_(new CTranslationSuggestionPanel(this, grid::language_font(project.target_language))),
      timer_(this) {
    set_panes(proofreading_, suggestion_);
    // Only proofreading projects write comments and suggestions.
    if (project_.kind != PROJECT_PROOFREADING) {
        proofreading_->comment_editor().SetReadOnly(true);
        suggestion_->suggestion_view().SetReadOnly(true);
    }
    proofreading_->add_message = [this] { add_message(); };
    proofreading_->accept = [this] { accept_or_approve(); };
    // Two signals serve two ends: a text change restarts the comparison, while leaving the save
    // point marks the document modified.
    suggestion_->suggestion_view().on_text_changed = [this](int, int, int, const char*) { on_suggestion_changed(); };
    proofreading_->comment_editor().on_save_point_changed = [this](bool modified) { on_typed(modified); };
    suggestion_->suggestion_view().on_save_point_changed = [this](bool modified) { on_typed(modified); };
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { on_comparison_tick(); });
}

CTranslationExtraPanel::~CTranslationExtraPanel() {
    timer_.Stop();
}

// Guards the uses of record_ as an index: it is -1 for no sentence, and the upper bound is checked
// against the records the document holds now.
bool CTranslationExtraPanel::has_record() const {
    return file_ != nullptr && record_ >= 0 && static_cast<std::size_t>(record_) < file_->records.size();
}

void CTranslationExtraPanel::set_data_file(CDataFile* file) {
    commit_review();
    file_ = file;
    record_ = -1;
    show_review();
}

void CTranslationExtraPanel::set_current_sentence(CDataFile* file, int record) {
    // Must come before the two assignments: commit_review stores into whatever file_ and record_
    // name, so afterwards the old text would land on the new sentence.
    commit_review();
    file_ = file;
    record_ = record;
    show_review();
}

void CTranslationExtraPanel::show_review() {
    const REVISION_ENTRY* note = has_record() ? note_of(*file_, record_) : nullptr;
    loading_ = true;
    proofreading_->comment_editor().set_text(note ? note->first_text : std::string());
    suggestion_->suggestion_view().set_text(note ? note->revised_translation : std::string());
    suggestion_->history_view().set_messages(note ? note->messages : std::vector<REVIEW_MESSAGE>{});
    loading_ = false;
    // Nobody typed here, yet a stored suggestion has to be compared with the translation once it
    // is shown.
    if (note)
        schedule_update();
}

bool CTranslationExtraPanel::commit_review() {
    if (project_.kind != PROJECT_PROOFREADING || !has_record() || !file_->revisions)
        return true;
    auto& comment = proofreading_->comment_editor();
    auto& suggestion = suggestion_->suggestion_view();
    // Without typing since the last save point there is nothing to store, so merely moving through
    // sentences leaves the document unmodified.
    if (!comment.buffer_modified && !suggestion.buffer_modified)
        return true;
    const std::string comment_text = editor_text(comment);
    const std::string suggestion_text = editor_text(suggestion);
    // What is stored is what the views hold from now on: a second commit finds nothing new.
    comment.SetSavePoint();
    suggestion.SetSavePoint();
    // Both texts are trimmed, so one made of spaces alone is stored as empty. The document is
    // marked and its row refreshed only when the store reports true.
    if (store_review_texts(*file_->revisions, static_cast<std::uint32_t>(record_), trim_spaces(comment_text),
                           trim_spaces(suggestion_text)))
        after_notes_changed();
    return true;
}

// Does not check the record itself; callers have passed has_record() first, because file_ is
// dereferenced here.
void CTranslationExtraPanel::after_notes_changed() {
    file_->modified = true;
    if (refresh_row)
        refresh_row(record_);
}

void CTranslationExtraPanel::on_typed(bool modified) {
    // A return to the save point, as by undo, does not clear the flag, since the document may hold
    // other unsaved changes.
    if (modified && !loading_ && has_record())
        file_->modified = true;
}

void CTranslationExtraPanel::set_review(const std::string& comment, const std::string& suggestion) {
    if (!has_record() || !file_->revisions)
        return;
    // When the store reports false, the document's flag and the editors are left as they are.
    if (!store_review_texts(*file_->revisions, static_cast<std::uint32_t>(record_), comment, suggestion))
        return;
    file_->modified = true;
    show_review();
}

void CTranslationExtraPanel::accept_or_approve() {
    if (!has_record())
        return;
    CTranslationRecord& record = file_->records[static_cast<std::size_t>(record_)];
    if (project_.kind == PROJECT_PROOFREADING) {
        // Approval is a toggle: the first call sets the lock bit, the next one clears it, and the
        // other flags keep their values.
        record.flags ^= RECORD_LOCKED;
        after_notes_changed();
        return;
    }
    const REVISION_ENTRY* note = note_of(*file_, record_);
    // A locked sentence takes no suggestion, and an empty suggestion must not wipe the
    // translation.
    if (note == nullptr || note->revised_translation.empty() || (record.flags & RECORD_LOCKED) != 0)
        return;
    if (accept_text)
        accept_text(note->revised_translation);
    schedule_update();
}

void CTranslationExtraPanel::add_message() {
    if (!has_record() || !file_->revisions)
        return;
    const auto record = static_cast<std::uint32_t>(record_);
    // The translator answers review notes; a sentence without any has nothing to answer.
    if (project_.kind != PROJECT_PROOFREADING && note_of(*file_, record_) == nullptr)
        return;
    const std::uint32_t side = writer_side(project_.kind);
    const std::string initial = own_last_message(*file_->revisions, record, side);
    CAddMessageDialog dialog(wxGetTopLevelParent(this), initial);
    // The dialog opens with this side's own last message, so confirming it unchanged stores
    // nothing.
    if (dialog.ShowModal() != wxID_OK || dialog.text() == initial)
        return;
    store_review_message(*file_->revisions, record, side, dialog.text());
    file_->modified = true;
    // Looked up after the store, as a proofreading sentence may have had no note before its first
    // message.
    const REVISION_ENTRY* note = note_of(*file_, record_);
    suggestion_->history_view().set_messages(note ? note->messages : std::vector<REVIEW_MESSAGE>{});
}

void CTranslationExtraPanel::on_suggestion_changed() {
    if (project_.kind == PROJECT_PROOFREADING)
        schedule_update();
}

void CTranslationExtraPanel::on_target_changed() {
    if (project_.kind == PROJECT_REVISION)
        schedule_update();
}

void CTranslationExtraPanel::schedule_update() {
    // Only the count starts over; a running timer keeps its rhythm. With the default 100 ms period
    // the comparison therefore follows the last change after roughly 100 to 200 ms.
    ticks_ = 0;
    if (!timer_.IsRunning())
        timer_.Start(comparison_tick_ms);
}

void CTranslationExtraPanel::on_comparison_tick() {
    // The first tick may come right after a change, so it only raises ticks_ to 1. The second
    // makes it 2, stops the timer and compares.
    if (++ticks_ <= 1)
        return;
    timer_.Stop();
    update_differences();
}

void CTranslationExtraPanel::update_differences() {
    if (sentence_view == nullptr)
        return;
    auto& suggestion_view = suggestion_->suggestion_view();
    const std::string suggestion = editor_text(suggestion_view);
    STYLED_TEXT target;
    if (trim_spaces(suggestion).empty() || !sentence_view->get_target_styled_text(target) || target.empty()) {
        // Marks of an earlier comparison would point at words that are no longer there.
        sentence_view->set_target_marks({});
        suggestion_view.apply_marks({});
        return;
    }
    // The suggestion goes in untrimmed, though the emptiness test trims it: the marks are applied
    // to the editor's full text, where leading spaces count too.
    const DIFF_RESULT& marks = comparison_.compare(target, suggestion);
    sentence_view->set_target_marks(marks.target);
    suggestion_view.apply_marks(marks.suggestion);
}

}  // namespace qelt

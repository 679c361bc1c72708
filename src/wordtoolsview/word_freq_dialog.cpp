/*
 * Runs the word-frequency window and the two small dialogs that ask for its input. A counting
 * button gathers its input first, works on local data inside run_count, and touches the list only
 * when the task was not interrupted. The close event and Escape both lead to save_translations,
 * which writes the list's translations to the project dictionary and notes whether it changed.
 * That note is what the two show functions return. The data source is held by reference and must
 * live until the modal window has ended.
 */
#include "wordtoolsview/word_freq_dialog.h"

#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "text/language_support.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/progress_dialog.h"
#include "wordtools/hot_words.h"
#include "wordtools/sentence_match.h"
#include "wordtools/word_counting.h"
#include "wordtoolsview/hot_word_dialog.h"
#include "wordtoolsview/word_list_view.h"
#include "wordtoolsview/word_match_view.h"
#include "wordtoolsview/word_tool_view.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace qelt {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

std::string text_of(const wxTextCtrl& edit) { return edit.GetValue().utf8_string(); }

bool run_word_frequency(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source) {
    CWordFreqDialog dialog(parent, project, source);
    // The modal result says nothing about changes, since save_translations ends with wxID_CANCEL
    // whether or not anything was written; the dialog's own flag is read instead.
    dialog.ShowModal();
    return dialog.dictionary_changed();
}

}  // namespace

CGetWordFreqParmDlg::CGetWordFreqParmDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ui(EXTRACT_WORDS_CAPTION)) {
    // The filter keeps out anything but digits, yet an empty field still passes it, so on_ok has
    // to read and check both texts again.
    const wxTextValidator digits(wxFILTER_DIGITS);
    frequency_ = new wxTextCtrl(this, ID_COUNT_MIN_FREQUENCY, "3", wxDefaultPosition, wxDefaultSize, 0, digits);
    length_ = new wxTextCtrl(this, ID_COUNT_MIN_LENGTH, "2", wxDefaultPosition, wxDefaultSize, 0, digits);
    collocations_ = new wxCheckBox(this, ID_COUNT_COLLOCATIONS, widgets::with_access_key(ui("词语搭配分析"), 'A'));
    punctuation_first_ =
        new wxCheckBox(this, ID_COUNT_PUNCTUATION_FIRST, widgets::with_access_key(ui("词首允许为标点符号"), 'P'));
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(labelled_field(this, "最少出现频率(&F):", frequency_), wxSizerFlags().Expand());
    fields->Add(labelled_field(this, "最少词语长度(&L):", length_), wxSizerFlags().Expand().Border(wxTOP, FromDIP(6)));
    fields->Add(collocations_, wxSizerFlags().Border(wxTOP, FromDIP(6)));
    fields->Add(punctuation_first_, wxSizerFlags().Border(wxTOP, FromDIP(6)));
    finish_parameter_dialog(*this, fields);
    // on_ok does not skip the event, so wxDialog's own OK handling does not run and the dialog
    // stays open until on_ok calls EndModal itself.
    Bind(wxEVT_BUTTON, &CGetWordFreqParmDlg::on_ok, this, wxID_OK);
}

void CGetWordFreqParmDlg::on_ok(wxCommandEvent&) {
    // An empty message means success, with the numbers and both options in parameters_; anything
    // else is the text to show.
    const std::string message = read_count_parameters(text_of(*frequency_), text_of(*length_),
                                                      punctuation_first_->GetValue(), collocations_->GetValue(),
                                                      parameters_);
    if (message.empty()) {
        EndModal(wxID_OK);
        return;
    }
    // Any message other than BAD_FREQUENCY is blamed on the length field, so a new kind of error
    // would need its own case here.
    refuse_field(*this, message == BAD_FREQUENCY ? *frequency_ : *length_, message, EXTRACT_WORDS_CAPTION);
}

CGetSearchWordDlg::CGetSearchWordDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, ui(ADD_WORD_CAPTION)) {
    word_ = new wxTextCtrl(this, ID_ADD_WORD_TEXT, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(260), -1));
    ignore_case_ = new wxCheckBox(this, ID_ADD_WORD_IGNORE_CASE, widgets::with_access_key(ui("忽略大小写"), 'I'));
    inflected_ = new wxCheckBox(this, ID_ADD_WORD_INFLECTED, widgets::with_access_key(ui("包括变化形式"), 'F'));
    inflected_->SetValue(true);
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(ignore_case_);
    options->AddSpacer(FromDIP(16));
    options->Add(inflected_);
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(labelled_field(this, "词语(&W):", word_), wxSizerFlags().Expand());
    fields->Add(options, wxSizerFlags().Border(wxTOP, FromDIP(6)));
    finish_parameter_dialog(*this, fields);
    Bind(wxEVT_BUTTON, &CGetSearchWordDlg::on_ok, this, wxID_OK);
}

void CGetSearchWordDlg::on_ok(wxCommandEvent&) {
    std::optional<WORD_FREQ_RECORD> record =
        make_added_word(text_of(*word_), ignore_case_->GetValue(), inflected_->GetValue());
    if (!record) {
        refuse_field(*this, *word_, NO_WORD_TYPED, ADD_WORD_CAPTION);
        return;
    }
    // Set only on the way to wxID_OK, so a caller must check the modal result before it reads
    // record().
    record_ = std::move(*record);
    EndModal(wxID_OK);
}

CWordFreqDialog::CWordFreqDialog(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source)
    : wxDialog(parent, wxID_ANY, ui(WORD_FREQUENCY_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      project_(project), source_(source) {
    wxSplitterWindow* splitter = make_word_tool_splitter(this, ID_WORD_FREQ_VIEW);
    // Built before the list, whose constructor takes the match grid by reference.
    matches_ = new CWordMatchView(splitter, project, source);
    list_ = new CWordListView(splitter, project, source, *matches_);
    list_->list_changed = [this] { update_buttons(); };
    clear_ = new wxButton(this, ID_WORD_FREQ_CLEAR, widgets::with_access_key(ui("清除"), 'C'));
    hot_words_ = new wxButton(this, ID_WORD_FREQ_HOT_WORDS, widgets::with_access_key(ui("热点词汇"), 'H'));
    auto* add = new wxButton(this, ID_WORD_FREQ_ADD_WORD, widgets::with_access_key(ui("加入词语"), 'A'));
    auto* extract = new wxButton(this, ID_WORD_FREQ_EXTRACT, widgets::with_access_key(ui("提取词语"), 'E'));
    lay_out_word_tool_window(*this, *splitter, matches_, list_, clear_, {hot_words_, add, extract}, wxSize(900, 560));
    update_buttons();

    // The values 10001 to 10003 also serve as control ids in CGetSearchWordDlg. They do not clash,
    // as a wxDialog stops command events from climbing to its parent.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clear_records(); }, ID_WORD_FREQ_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_hot_words(); }, ID_WORD_FREQ_HOT_WORDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_word(); }, ID_WORD_FREQ_ADD_WORD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { extract_words(); }, ID_WORD_FREQ_EXTRACT);
    // The event is not skipped: save_translations ends the modal loop, and the window is destroyed
    // with its owner's scope.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { save_translations(); });
    close_on_escape(*this, *list_, [this] { save_translations(); });
}

void CWordFreqDialog::update_buttons() {
    const bool rows = !list_->records().empty();
    clear_->Enable(rows);
    hot_words_->Enable(rows);
}

bool CWordFreqDialog::run_count(const char* caption, const std::function<void(CTaskProgress& progress)>& count) {
    // Set inside the task and read once run_with_progress is back; it stays false if the task
    // never gets past the count.
    bool done = false;
    widgets::run_with_progress(this, utf8_to_wide_replacing(caption), [&](CTaskProgress& progress) {
        if (task_started) task_started(progress);
        count(progress);
        // Asked only after the count returns, so a stop requested near the very end still counts
        // as an interruption and the finished result is thrown away.
        done = !progress.stop_requested();
    });
    return done;
}

void CWordFreqDialog::extract_words() {
    CGetWordFreqParmDlg parameters_dialog(this);
    if (parameters_dialog.ShowModal() != wxID_OK) return;
    const WORD_COUNT_PARAMETERS parameters = parameters_dialog.parameters();
    // The task fills this local vector and not the list, so the rows on screen stay untouched
    // while it runs.
    std::vector<WORD_FREQ_RECORD> counted;
    const bool done = run_count(EXTRACT_WORDS_CAPTION, [&](CTaskProgress& progress) {
        const auto frequency = static_cast<std::uint64_t>(parameters.min_frequency);
        const auto length = static_cast<std::uint64_t>(parameters.min_length);
        if (parameters.collocations)
            count_collocations(source_, counted, frequency, length, parameters.punctuation_first, &progress);
        else
            count_word_frequency(source_, counted, frequency, length, parameters.punctuation_first, &progress);
    });
    // An interrupted count leaves the list as it was.
    if (!done) return;
    list_->replace_records(std::move(counted));
    update_buttons();
}

void CWordFreqDialog::add_word() {
    CGetSearchWordDlg word_dialog(this);
    if (word_dialog.ShowModal() != wxID_OK) return;
    // A copy, because the dialog hands out a const reference and the task has to fill in the
    // frequency.
    WORD_FREQ_RECORD record = word_dialog.record();
    // The word is looked for in every text, as long as a count of the list may take: a task too.
    const CLanguageSupport& language = source_language_support(project_);
    const bool done = run_count(ADD_WORD_CAPTION, [&](CTaskProgress& progress) {
        // The sentences found are dropped when the task ends; only the returned number is kept, as
        // the word's frequency.
        std::vector<CSourceMatchSegmentInfo> found;
        record.frequency = find_sentences_with_word(source_, language, record, found,
                                                    [&progress] { return progress.stop_requested(); });
    });
    // An interrupted search adds nothing.
    if (!done) return;
    // The frequency is not tested, so a word that occurs nowhere still gets a row, with 0.
    list_->append_record(std::move(record));
    update_buttons();
}

void CWordFreqDialog::clear_records() {
    if (list_->records().empty()) return;
    // Cancel is the default button, so pressing Enter keeps the list. No and Cancel have the same
    // effect here.
    const int answer = wxMessageBox(ui(CLEAR_ALL_RECORDS), ui(WORD_FREQUENCY_CAPTION),
                                    wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION, this);
    if (answer != wxYES) return;
    list_->replace_records({});
    // The upper grid holds matches of its own, so it is emptied separately, or it would go on
    // showing sentences of a removed word.
    matches_->set_matches({});
    update_buttons();
}

void CWordFreqDialog::on_hot_words() {
    // Ending the edit first brings the typed translation into the record before it is copied. If
    // the edit cannot end, the command is given up.
    if (!list_->editor_model().end_edit()) return;
    const WORD_FREQ_RECORD* current = list_->current_record();
    if (current == nullptr) return;
    // The count reads copies: the grid above may take another row's sentences while it runs.
    const WORD_FREQ_RECORD record = *current;
    // The sentences shown can still belong to an earlier row, as the search runs apart from the
    // selection. So the pair they were found for is passed along with the current record.
    const WORD_FREQ_RECORD shown_request = list_->shown_request();
    const std::vector<CSourceMatchSegmentInfo> matches = matches_->matches();
    std::vector<WORD_FREQ_RECORD> rows;
    std::string message;
    if (!run_count(HOT_WORDS_CAPTION, [&](CTaskProgress& progress) {
            message = hot_words_for(record, shown_request, source_, matches, rows, &progress);
        }))
        return;
    if (!message.empty()) {
        wxMessageBox(ui(message), ui(HOT_WORDS_CAPTION), wxOK | wxICON_WARNING, this);
        return;
    }
    // No message and no rows means there is nothing to offer, and the command ends silently.
    if (rows.empty()) return;
    const std::string chosen = show_hot_word_list(this, rows);
    // An empty string stands for no choice and leaves the row's translation as it is.
    if (!chosen.empty()) list_->set_current_translation(chosen);
}

void CWordFreqDialog::save_translations() {
    // Text still in an open editor is not in the records yet, so the edit is ended before they are
    // saved.
    if (list_is_editing(*list_)) list_->editor_model().end_edit();
    // The lambda reports whether the dictionary changed. Only then is the project marked as
    // modified, so closing the window without new translations does not ask for a save.
    if (project_.dictionary.edit([this](CDynamicDictionaryDatabase& dictionary) {
            return save_word_translations(dictionary, list_->records());
        })) {
        dictionary_changed_ = true;
        project_.modified = true;
    }
    EndModal(wxID_CANCEL);
}

bool show_word_frequency(wxWindow* parent, CProjectFile& project, const CBaseFile& item) {
    // Declared here because the returned pointer may lead into it; it has to stay in scope until
    // the window closes.
    WORD_FREQ_SOURCES sources;
    const CWordFreqDataSource* source = word_freq_make_sources(sources, item);
    if (source == nullptr) {
        wxMessageBox(ui(NO_DATA), ui(WORD_FREQUENCY_CAPTION), wxOK | wxICON_ERROR, parent);
        return false;
    }
    return run_word_frequency(parent, project, *source);
}

bool show_word_frequency_for_tm(wxWindow* parent, CProjectFile& project, const CDynamicTMDatabase& memory) {
    if (memory.records.empty()) {
        wxMessageBox(ui(NO_DATA), ui(WORD_FREQUENCY_CAPTION), wxOK | wxICON_ERROR, parent);
        return false;
    }
    // The source lives on this stack frame, which is long enough because run_word_frequency
    // returns only after the modal window has ended.
    const CDynamicTMDatabaseWordFreqDataSource source(memory);
    return run_word_frequency(parent, project, source);
}

}  // namespace qelt

/*
 * Phrase extraction runs here from the first question to the saved result. Both entry points ask
 * for a minimum frequency, make a data source and pass it to one shared run, which extracts under
 * a progress window and then opens the result window. That window works directly on the run's
 * output, so checks and corrections are read from there when it closes. OK, Escape and the close
 * box all go through the same saving step and differ only in the return code.
 */
#include "wordtoolsview/phrase_dialog.h"

#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/progress_dialog.h"
#include "wordtools/phrase_list.h"
#include "wordtools/word_list.h"
#include "wordtoolsview/phrase_list_view.h"
#include "wordtoolsview/phrase_match_view.h"
#include "wordtoolsview/word_tool_view.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace qelt {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

void tell_no_phrases(wxWindow* parent) {
    wxMessageBox(ui(NO_SUITABLE_PHRASES), ui(EXTRACT_PHRASES_CAPTION), wxOK | wxICON_INFORMATION, parent);
}

// The minimum frequency the translator chose; none when the dialog was cancelled.
std::optional<int> ask_min_frequency(wxWindow* parent) {
    // The dialog holds a reference to this local and writes to it only on a valid OK, so it starts
    // as the default shown in the field.
    int min_frequency = DEFAULT_PHRASE_FREQUENCY;
    CGetWordFreqDlg dialog(parent, min_frequency);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return min_frequency;
}

}  // namespace

// The digit filter limits what can be typed but not the range, which is checked on OK.
CGetWordFreqDlg::CGetWordFreqDlg(wxWindow* parent, int& min_frequency)
    : wxDialog(parent, wxID_ANY, ui(EXTRACT_PHRASES_CAPTION)), min_frequency_(min_frequency) {
    frequency_ = new wxTextCtrl(this, ID_PHRASE_MIN_FREQUENCY, std::to_string(min_frequency), wxDefaultPosition,
                                wxDefaultSize, 0, wxTextValidator(wxFILTER_DIGITS));
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(labelled_field(this, "最低词频(&F):", frequency_), wxSizerFlags().Expand());
    finish_parameter_dialog(*this, fields);
    frequency_->SetFocus();
    Bind(wxEVT_BUTTON, &CGetWordFreqDlg::on_ok, this, wxID_OK);
}

// The event is not skipped, so the dialog closes only through EndModal below. An empty field
// parses as -1 and is refused like 1 or 100001, and the dialog stays open.
void CGetWordFreqDlg::on_ok(wxCommandEvent&) {
    const int value = parse_dialog_number(frequency_->GetValue().utf8_string());
    if (!valid_min_frequency(value)) {
        refuse_field(*this, *frequency_, BAD_FREQUENCY, EXTRACT_PHRASES_CAPTION);
        return;
    }
    min_frequency_ = value;
    EndModal(wxID_OK);
}

CExtractPhraseDialog::CExtractPhraseDialog(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source,
                                           EXTRACT_PHRASE_OUTPUT& output)
    : wxDialog(parent, wxID_ANY, ui(EXTRACT_PHRASES_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      project_(project), output_(output) {
    wxSplitterWindow* splitter = make_word_tool_splitter(this, ID_PHRASE_VIEW);
    // The match view is created first because the list takes a reference to it.
    matches_ = new CExtractPhraseMatchWordListView(splitter, project, source);
    list_ = new CExtractPhraseListView(splitter, project, source, output, *matches_);
    auto* clear = new wxButton(this, ID_PHRASE_CLEAR, widgets::with_access_key(ui("清除"), 'C'));
    // Not the default button: Enter belongs to the list, where it keeps a corrected cell.
    auto* ok = new wxButton(this, wxID_OK, widgets::with_access_key(ui("确定"), 'O'));
    lay_out_word_tool_window(*this, *splitter, matches_, list_, clear, {ok}, wxSize(860, 540));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clear_checks(); }, ID_PHRASE_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_checked_phrases(wxID_OK); }, wxID_OK);
    // Without a Skip, the default close handling does not run, and the window ends through
    // EndModal after the checked pairs are saved.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { add_checked_phrases(wxID_CANCEL); });
    close_on_escape(*this, *list_, [this] { add_checked_phrases(wxID_CANCEL); });
    list_->body().SetFocus();
}

void CExtractPhraseDialog::clear_checks() {
    const int answer = wxMessageBox(ui(CLEAR_ALL_CHECKS), ui(EXTRACT_PHRASES_CAPTION),
                                    wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION, this);
    // No and Cancel both leave the checks alone.
    if (answer != wxYES) return;
    // The rows are redrawn only when a check was really cleared.
    if (clear_phrase_checks(output_.results)) list_->refresh_rows();
}

void CExtractPhraseDialog::add_checked_phrases(int code) {
    // An open cell edit is ended before the results are read, so that saving does not run with the
    // editor still open.
    if (list_is_editing(*list_)) list_->editor_model().end_edit();
    if (project_.dictionary.edit([this](CDynamicDictionaryDatabase& dictionary) {
            // The qualifier is needed because the member function of the same name hides the free
            // one.
            return qelt::add_checked_phrases(dictionary, output_.results);
        })) {
        // Set only when the edit reports a change, so closing with nothing new does not mark the
        // project as modified.
        dictionary_changed_ = true;
        project_.modified = true;
    }
    EndModal(code);
}

bool run_phrase_extraction(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source,
                           int min_frequency) {
    // Declared before the dialog, which keeps a reference to it, and so destroyed after it.
    EXTRACT_PHRASE_OUTPUT output;
    bool finished = false;
    bool stopped = false;
    widgets::run_with_progress(parent, utf8_to_wide_replacing(EXTRACT_PHRASES_CAPTION), [&](CTaskProgress& progress) {
        finished = extract_phrases(source, static_cast<std::uint64_t>(min_frequency), output, progress);
        // Copied out here because the progress object is available only inside this callback,
        // while the result is needed after it.
        stopped = progress.stop_requested();
    });
    // Tested before the result, so that a translator who stopped the extraction is not told that
    // no phrases were found.
    if (stopped) return false;
    // A side without a frequent enough word ends the extraction early; to the translator that is
    // the same as finding no pair.
    if (!finished || output.results.empty()) {
        tell_no_phrases(parent);
        return false;
    }
    CExtractPhraseDialog dialog(parent, project, source, output);
    dialog.ShowModal();
    // The code from ShowModal is not used, since a cancelled window may have changed the
    // dictionary too.
    return dialog.dictionary_changed();
}

bool extract_phrases(wxWindow* parent, CProjectFile& project, const CBaseFile& item) {
    const std::optional<int> min_frequency = ask_min_frequency(parent);
    if (!min_frequency) return false;
    // Kept in this scope so that the sources last as long as the run that reads them.
    WORD_FREQ_SOURCES sources;
    const CWordFreqDataSource* source = word_freq_make_sources(sources, item);
    if (source == nullptr) {
        tell_no_phrases(parent);
        return false;
    }
    return run_phrase_extraction(parent, project, *source, *min_frequency);
}

bool extract_phrases_for_tm(wxWindow* parent, CProjectFile& project, const CDynamicTMDatabase& memory) {
    const std::optional<int> min_frequency = ask_min_frequency(parent);
    if (!min_frequency) return false;
    // An empty memory gets the same message as an extraction without results, and no progress
    // window opens.
    if (memory.records.empty()) {
        tell_no_phrases(parent);
        return false;
    }
    const CDynamicTMDatabaseWordFreqDataSource source(memory);
    return run_phrase_extraction(parent, project, source, *min_frequency);
}

}  // namespace qelt

#pragma once
// Phrase extraction ("短语提取"): the minimum frequency, the extraction under the progress window,
// and the window that shows the proposed pairs (the sentence pairs of the current one above the
// list). The translator checks, corrects and marks pairs; closing the window in any way takes the
// checked ones into the project dictionary.

#include <wx/dialog.h>

#include "wordtools/phrase_extraction.h"

class wxTextCtrl;

namespace qelt {

class CBaseFile;
class CDynamicTMDatabase;
class CExtractPhraseListView;
class CExtractPhraseMatchWordListView;
class CProjectFile;

enum EXTRACT_PHRASE_ID : int {
    ID_PHRASE_MIN_FREQUENCY = 10001,
    ID_PHRASE_CLEAR = 10001,
    ID_PHRASE_VIEW = 10003,
};

// The minimum frequency of an extraction; OK only with a number from 2 to 100000, which it stores.
class CGetWordFreqDlg final : public wxDialog {
public:
    CGetWordFreqDlg(wxWindow* parent, int& min_frequency);

private:
    void on_ok(wxCommandEvent& event);

    int& min_frequency_;
    wxTextCtrl* frequency_;
};

class CExtractPhraseDialog final : public wxDialog {
public:
    CExtractPhraseDialog(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source,
                         EXTRACT_PHRASE_OUTPUT& output);

    CExtractPhraseListView& list() const { return *list_; }
    CExtractPhraseMatchWordListView& matches() const { return *matches_; }
    bool dictionary_changed() const { return dictionary_changed_; }

    // "清除": unchecks every pair once the translator confirms.
    void clear_checks();
    // Takes the checked pairs into the project dictionary and ends the window with the code.
    void add_checked_phrases(int code);

private:
    CProjectFile& project_;
    EXTRACT_PHRASE_OUTPUT& output_;
    CExtractPhraseMatchWordListView* matches_;
    CExtractPhraseListView* list_;
    bool dictionary_changed_ = false;
};

// Extracts the pairs of the source under the progress window and shows them; true when the
// project dictionary changed. Nothing when cancelled; "没有合适的条件的短语。" when no pair came out.
bool run_phrase_extraction(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source,
                           int min_frequency);
// Asks for the minimum frequency and extracts the pairs of a document or folder.
bool extract_phrases(wxWindow* parent, CProjectFile& project, const CBaseFile& item);
// The same over the project memory.
bool extract_phrases_for_tm(wxWindow* parent, CProjectFile& project, const CDynamicTMDatabase& memory);

}  // namespace qelt

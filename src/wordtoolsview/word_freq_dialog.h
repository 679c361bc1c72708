#pragma once
// The word-frequency window ("词频统计"): the sentences of the current word above the word list,
// and the buttons that count the words of the texts, add a typed word, propose a translation from
// the hot words and empty the list. What the translator typed reaches the project dictionary when
// the window closes.

#include <optional>
#include <string>

#include <wx/dialog.h>

#include "wordtools/word_freq_source.h"
#include "wordtools/word_list.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace qelt {

class CDynamicTMDatabase;
class CProjectFile;
class CTaskProgress;
class CWordListView;
class CWordMatchView;

enum WORD_FREQ_ID : int {
    ID_WORD_FREQ_CLEAR = 10001,
    ID_WORD_FREQ_HOT_WORDS = 10002,
    ID_WORD_FREQ_ADD_WORD = 10003,
    ID_WORD_FREQ_EXTRACT = 10004,
    ID_WORD_FREQ_VIEW = 10005,
    ID_COUNT_MIN_FREQUENCY = 12001,
    ID_COUNT_MIN_LENGTH = 12002,
    ID_COUNT_PUNCTUATION_FIRST = 12003,
    ID_COUNT_COLLOCATIONS = 12004,
    ID_ADD_WORD_TEXT = 10001,
    ID_ADD_WORD_IGNORE_CASE = 10002,
    ID_ADD_WORD_INFLECTED = 10003,
};

// The parameters of "提取词语"; OK only with valid numbers.
class CGetWordFreqParmDlg final : public wxDialog {
public:
    explicit CGetWordFreqParmDlg(wxWindow* parent);
    const WORD_COUNT_PARAMETERS& parameters() const { return parameters_; }

private:
    void on_ok(wxCommandEvent& event);

    wxTextCtrl* frequency_;
    wxTextCtrl* length_;
    wxCheckBox* collocations_;
    wxCheckBox* punctuation_first_;
    WORD_COUNT_PARAMETERS parameters_;
};

// The word of "加入词语" with its match options; OK only with a word.
class CGetSearchWordDlg final : public wxDialog {
public:
    explicit CGetSearchWordDlg(wxWindow* parent);
    const WORD_FREQ_RECORD& record() const { return record_; }

private:
    void on_ok(wxCommandEvent& event);

    wxTextCtrl* word_;
    wxCheckBox* ignore_case_;
    wxCheckBox* inflected_;
    WORD_FREQ_RECORD record_;
};

class CWordFreqDialog final : public wxDialog {
public:
    CWordFreqDialog(wxWindow* parent, CProjectFile& project, const CWordFreqDataSource& source);

    CWordListView& list() const { return *list_; }
    CWordMatchView& matches() const { return *matches_; }
    bool dictionary_changed() const { return dictionary_changed_; }

    void extract_words();
    void add_word();
    void clear_records();
    void on_hot_words();
    // Writes the translations into the project dictionary and closes the window.
    void save_translations();
    // Enables "热点词汇" and "清除" exactly while the list has rows.
    void update_buttons();

    // Called on the thread of a count, an added word's search or the hot words' count before it
    // works; tests hold the task there.
    std::function<void(CTaskProgress& progress)> task_started;

private:
    // Runs one of the window's counts as a task under the progress window; false when the user
    // interrupted it.
    bool run_count(const char* caption, const std::function<void(CTaskProgress& progress)>& count);

    CProjectFile& project_;
    const CWordFreqDataSource& source_;
    CWordMatchView* matches_;
    CWordListView* list_;
    wxButton* clear_;
    wxButton* hot_words_;
    bool dictionary_changed_ = false;
};

// Runs the window over the words of a document or folder; true when the project dictionary
// changed. "没有可用的数据。" when the item has no sentences.
bool show_word_frequency(wxWindow* parent, CProjectFile& project, const CBaseFile& item);
// The same over the project memory.
bool show_word_frequency_for_tm(wxWindow* parent, CProjectFile& project, const CDynamicTMDatabase& memory);

}  // namespace qelt

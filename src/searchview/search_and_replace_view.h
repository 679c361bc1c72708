#pragma once
// The upper pane of "查找和替换": the two patterns and the options, the hits of the last search and
// the review of their replacements. Replacements are only previewed here; they are written into
// the content when the next search starts, when the replace mode changes and when the dialog
// closes.

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>

#include "search/search_engine.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace qelt {

class CGetReplaceInfoDlg;
class CProjectFile;
class CSearchSentenceList;

// Control ids of the result view.
inline constexpr int ID_SEARCH_SOURCE_PATTERN = 20001;
inline constexpr int ID_SEARCH_TARGET_PATTERN = 20003;
inline constexpr int ID_SEARCH_REGEX = 20004;
inline constexpr int ID_SEARCH_REPLACE_SOURCE = 20005;
inline constexpr int ID_SEARCH_HITS = 20006;
inline constexpr int ID_SEARCH_SELECT_ALL = 20007;
inline constexpr int ID_SEARCH_CLEAR = 20008;
inline constexpr int ID_SEARCH_IGNORE_CASE = 20009;
inline constexpr int ID_SEARCH_WHOLE_WORD = 20010;
inline constexpr int ID_SEARCH_RUN = 20011;
inline constexpr int ID_SEARCH_REPLACE = 20012;
inline constexpr int ID_SEARCH_WITHDRAW = 20013;
inline constexpr int ID_SEARCH_MORE = 20014;

class CSearchAndReplaceView : public wxPanel {
public:
    // The option boxes start from the process's default option bits; "替换原文" starts clear, and
    // disabled when the provider's sources cannot change.
    CSearchAndReplaceView(wxWindow* parent, const CProjectFile& project, CSearchAndReplaceContentProvider& provider);

    // "搜索": a parameter from the patterns and the boxes, searched; it goes into the history also
    // when nothing was found.
    void on_search();
    // Writes what the last search left pending, searches with the parameter and makes it current;
    // false when the writing was interrupted, and nothing was searched.
    bool run_search(std::unique_ptr<COMPILED_SEARCH_PARAMETER> parameter);
    // Runs an earlier search again: its options and patterns go into the controls first. Nothing
    // happens when a pattern no longer compiles.
    void run_stored_search(const SEARCH_PARAMETER& stored);
    // Writes the pending replacements and releases the current parameter. Their new texts are made
    // in a task, the grid showing no rows meanwhile, and written here once it ends. False when the
    // task was interrupted: nothing is written, and the hits are shown again, still pending. On
    // success the grid is left empty, as every caller drops or replaces the hits next.
    bool commit_replacements();

    // Whether replacements act on the source text ("替换原文" ticked).
    bool source_mode() const;
    // The option bits of the three option boxes.
    std::uint16_t option_bits() const;
    CSearchSentenceList& hit_grid() const { return *hits_; }
    CSearchAndReplaceResults& results() { return results_; }

    std::function<void()> on_more;
    std::function<void()> on_mode_changed;
    std::function<void(const std::string& caption)> on_caption;
    std::function<void(const SEARCH_PARAMETER& parameter)> on_parameter_used;

private:
    void set_option_bits(std::uint16_t options);
    void show_results();
    void update_caption();
    void update_buttons();
    void set_ticks(bool ticked);
    CGetReplaceInfoDlg& replace_dialog();
    void on_replace();
    void on_withdraw();
    void on_toggle_mode();
    void repaint_hits();

    CSearchAndReplaceContentProvider& provider_;
    CSearchAndReplaceResults results_;
    wxTextCtrl* source_pattern_;
    wxTextCtrl* target_pattern_;
    wxCheckBox* regex_;
    wxCheckBox* replace_source_;
    wxCheckBox* ignore_case_;
    wxCheckBox* whole_word_;
    CSearchSentenceList* hits_;
    wxButton* select_all_;
    wxButton* clear_;
    wxButton* replace_;
    wxButton* withdraw_;
    CGetReplaceInfoDlg* replace_dialog_ = nullptr;  // built once the window is up, kept for every replacement
};

}  // namespace qelt

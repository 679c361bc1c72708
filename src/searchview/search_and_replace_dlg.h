#pragma once
// "查找和替换" over one content: the result view above, the history pane below it (shown with
// "更多..."). The entry points build the content for a data file, an alignment file, the project
// dictionary, the project memory or a folder of the project, run the dialog, and afterwards hand
// the changes to the stores.

#include <wx/dialog.h>

#include "search/content_provider.h"

namespace qelt {

class CAlignFile;
class CBaseFile;
class CDataFile;
class CDynamicTMDatabase;
class CProjectFile;
class CSearchAndReplaceSettingsView;
class CSearchAndReplaceView;

// The history pane's height.
inline constexpr int SEARCH_HISTORY_PANE_HEIGHT = 280;

class CSearchAndReplaceDlg : public wxDialog {
public:
    // With a record index, a double-click on a hit writes the hit's record index there and closes
    // the dialog.
    CSearchAndReplaceDlg(wxWindow* parent, const CProjectFile& project, CSearchAndReplaceContentProvider& provider,
                         int* record_index);

    // Shows or hides the history pane, the client area growing or shrinking by its height.
    void toggle_history();
    // Writes the pending replacements, keeps the option boxes for the next dialog and ends.
    void close_dialog();

    CSearchAndReplaceView& result_view() const { return *view_; }
    CSearchAndReplaceSettingsView& history_pane() const { return *history_; }

    // The entry points: true when anything changed. The record index is -1 unless the user chose a
    // hit; the caller then moves its view there.
    static bool run_for_data_file(wxWindow* parent, CProjectFile& project, CDataFile& file, int* record_index);
    static bool run_for_align_file(wxWindow* parent, CProjectFile& project, CAlignFile& file, int* record_index);
    // The project dictionary: the replacements are published as a new dictionary.
    static bool run_for_dictionary(wxWindow* parent, CProjectFile& project, int* record_index);
    static bool run_for_translation_memory(wxWindow* parent, CProjectFile& project, CDynamicTMDatabase& memory,
                                           int* record_index);
    // The files below a project-tree node; a double-click on a hit does nothing here.
    static void run_for_project_files(wxWindow* parent, CProjectFile& project, CBaseFile& node);

private:
    void apply_minimum_size();

    CSearchAndReplaceView* view_;
    CSearchAndReplaceSettingsView* history_;
    wxSize minimum_size_;
};

}  // namespace qelt

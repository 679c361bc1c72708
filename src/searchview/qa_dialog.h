#pragma once
// The quality-check window of a main window ("质量检查"): the tree of checks on the left, the
// problems and the units that have them on the right. It lives from the first run to the window's
// end; closing it only hides it, and the next run shows it again with the new results.

#include <wx/dialog.h>

#include <functional>
#include <vector>

#include "search/qa_results.h"
#include "searchview/kept_sash_splitter.h"

namespace qelt {

class CBaseFile;
class CCheckTreeView;
class CDataFile;
class CDictionaryDatabase;
class CProjectFile;
class CQAPanel;

// The tree and the panel, side by side.
class CQAView : public CKeptSashSplitter {
public:
    CQAView(wxWindow* parent, const CProjectFile& project);

    CCheckTreeView& check_tree() const { return *tree_; }
    CQAPanel& panel() const { return *panel_; }
    QA_OPTION_BITS option_word() const;

private:
    CCheckTreeView* tree_;
    CQAPanel* panel_;
};

class CQADialog : public wxDialog {
public:
    CQADialog(wxWindow* parent, const CProjectFile& project);

    // Checks the file under a progress window over the parent, then shows the results.
    void run_check(const CDataFile& file, const std::vector<const CDictionaryDatabase*>& dictionaries);
    // Shows the results of a run over the file (they replace the last ones), and the window.
    void show_results(const CDataFile& file, std::vector<CQAProblemCollection> results);
    // The document or folder is leaving the project: when the results are of a document within
    // it, they go and the window hides.
    void forget_results_within(const CBaseFile& removed);
    // A unit was inserted into or removed from the file the results are of.
    void on_record_inserted(std::size_t index);
    void on_record_removed(std::size_t index);

    CQAView& view() const { return *view_; }
    // The file the shown results are of; null before the first run.
    const CDataFile* checked_file() const;
    // A double-click on a unit: its record index.
    std::function<void(std::size_t record_index)> on_goto_record;

private:
    const CProjectFile& project_;
    CQAView* view_;
};

// Checks every unit of the file under a progress window ("质量检查", with "取消"). The problems
// found go into results, also those found before a cancel; true when every unit was checked.
bool run_qa_task(wxWindow* parent, std::vector<CQAProblemCollection>& results, const CProjectFile& project,
                 const CDataFile& file, const std::vector<const CDictionaryDatabase*>& dictionaries);

}  // namespace qelt

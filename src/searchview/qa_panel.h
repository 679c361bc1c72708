#pragma once
// The right side of the quality-check window: the problems of the current unit grouped by check
// above, the units with problems below.

#include <vector>

#include "search/qa_results.h"
#include "searchview/kept_sash_splitter.h"

class wxDataViewCtrl;

namespace qelt {

class CProjectFile;
class CQASentenceList;
class CProblemListModel;

class CQAPanel : public CKeptSashSplitter {
public:
    CQAPanel(wxWindow* parent, const CProjectFile& project);

    // Shows the collection's problems that the option word lists; null empties the list.
    void show_problems(const CQAProblemCollection* collection, QA_OPTION_BITS options);
    // Sizes the problem columns to the list's width.
    void fit_problem_columns();

    wxDataViewCtrl& problem_list() const { return *problems_; }
    CQASentenceList& sentence_list() const { return *sentences_; }
    // The lines shown, in order; for the window tests.
    const std::vector<QA_PROBLEM_ITEM>& shown_problems() const;

private:
    wxDataViewCtrl* problems_;
    CProblemListModel* model_;  // reference-counted by the list
    CQASentenceList* sentences_;
    int fitted_width_ = -1;
};

}  // namespace qelt

#pragma once
// The work area of the alignment project window: three pages the size of the area, one shown at
// a time: the statistics of a folder, the project dictionary and the alignment grid.

#include <memory>

#include "alignview/sentence_align_view.h"
#include "projectview/multi_panel.h"
#include "projectview/project_dictionary_view.h"
#include "projectview/statistic_view.h"

namespace qelt {

// The page object outlives the host, whose clean-up destroys its window.
struct CAlignWorkPages {
    std::unique_ptr<CStatisticView> statistics;
};

class CAlignWorkView final : private CAlignWorkPages, public CMultPanelImpl {
public:
    CAlignWorkView(wxWindow* parent, CProjectFile& project);

    CStatisticView& statistics_page() const { return *statistics; }
    CProjectDictionaryView& dictionary_page() const { return *dictionary_; }
    CSentenceAlignView& align_view() const { return *align_view_; }

private:
    CProjectDictionaryView* dictionary_;
    CSentenceAlignView* align_view_;
};

}  // namespace qelt

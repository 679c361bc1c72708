#pragma once
// The work area of the alignment project window: three pages the size of the area, one shown at
// a time: the statistics of a folder, the project dictionary and the alignment grid.

#include <memory>

#include "alignview/sentence_align_view.h"
#include "projectview/multi_panel.h"
#include "projectview/statistic_view.h"

namespace qelt {

// The page objects outlive the host, whose clean-up destroys their windows.
struct CAlignWorkPages {
    std::unique_ptr<CStatisticView> statistics;
    std::unique_ptr<CSubPanelControl> dictionary;
};

class CAlignWorkView final : private CAlignWorkPages, public CMultPanelImpl {
public:
    CAlignWorkView(wxWindow* parent, CProjectFile& project);

    CStatisticView& statistics_page() const { return *statistics; }
    // The dictionary's page comes with its grid; it shows empty until then.
    CSubPanelControl& dictionary_page() const { return *dictionary; }
    CSentenceAlignView& align_view() const { return *align_view_; }

private:
    CSentenceAlignView* align_view_;
};

}  // namespace qelt

#include "alignview/align_work_view.h"

namespace qelt {

CAlignWorkView::CAlignWorkView(wxWindow* parent, CProjectFile& project)
    : CMultPanelImpl(parent), align_view_(new CSentenceAlignView(this, project)) {
    SetName("QELT_AlignWorkView");
    statistics = std::make_unique<CStatisticView>(this, project);
    dictionary = std::make_unique<CBlankPage>(this);
    add_panel(statistics.get());
    add_panel(dictionary.get());
    add_panel(align_view_);
    set_active_panel(statistics.get());
}

}  // namespace qelt

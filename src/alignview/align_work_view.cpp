/*
 * Builds the three pages as children of the area and registers them with the host, which shows the
 * statistics first while the other two stay hidden.
 */
#include "alignview/align_work_view.h"

namespace qelt {

CAlignWorkView::CAlignWorkView(wxWindow* parent, CProjectFile& project)
    : CMultPanelImpl(parent),
      dictionary_(new CProjectDictionaryView(this, project)),
      align_view_(new CSentenceAlignView(this, project)) {
    SetName("QELT_AlignWorkView");
    statistics = std::make_unique<CStatisticView>(this, project);
    dictionary_->Hide();
    add_panel(statistics.get());
    add_panel(dictionary_);
    add_panel(align_view_);
    set_active_panel(statistics.get());
}

}  // namespace qelt

#pragma once
// Width limits of a grid's header section, with the width the section starts from. They go on
// the header's own section: the copies that adding sections makes start without limits. Compact
// columns (markers, check boxes, numbers) are as wide as the menu bar is high.

#include <cstdint>

#include <wx/settings.h>

#include "grid/grid_view_ctrl.h"

namespace qelt {

inline void set_section_limits(grid::CGridViewCtrl& view, std::uint32_t id, int width, int min_width, int max_width) {
    grid::CHeaderSection* section = view.model().header.find_section(id);
    if (section == nullptr)
        return;
    section->min_width = min_width;
    section->max_width = max_width;
    section->width = width;
}

// The desktop's menu bar height; GTK may not report one, then a usual one.
inline int menu_bar_height(wxWindow& window) {
    const int height = wxSystemSettings::GetMetric(wxSYS_MENU_Y, &window);
    return height > 0 ? height : window.FromDIP(20);
}

}  // namespace qelt

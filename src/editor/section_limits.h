#pragma once
// Width limits of a grid's header section. Adding the sections lays them out at the window's
// first size, which is tiny and may shrink a resizable section to nothing (a section of width 0
// stays hidden); so the limits come with the width the section starts from.

#include <cstdint>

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

}  // namespace qelt

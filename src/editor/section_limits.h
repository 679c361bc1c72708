#pragma once
// Width limits of a grid's header section, with the width the section starts from. They go on
// the header's own section: the copies that adding sections makes start without limits.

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

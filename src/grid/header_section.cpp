/*
 * Implements the section tree's copying, searching, layout and resizing. A full layout runs
 * layout, stretch_height and move_by in that order: sizes are first computed at the origin, then
 * heights are shared out, then offsets are added. Afterwards a group's rectangle covers only its
 * title band, with its children starting at its bottom edge. set_width, shift_x and
 * reflow_children change horizontal positions alone and rely on a finished layout.
 */
#include "grid/header_section.h"

#include <algorithm>

namespace qelt::grid {

CHeaderSection::CHeaderSection(std::u16string title_, std::uint32_t id_, int width_, std::uint32_t flags_)
    : flags(flags_), title(std::move(title_)), id(id_), width(width_) {}

CHeaderSection::CHeaderSection(const CHeaderSection& other) {
    copy_from(other);
}

CHeaderSection& CHeaderSection::operator=(const CHeaderSection& other) {
    if (this != &other) {
        // Resetting these makes assignment give the same result as copy construction, where the
        // member defaults apply.
        min_width = 0;
        max_width = 10000;
        wanted_width = 0;
        fitted_width = -1;
        rect = {};
        copy_from(other);
    }
    return *this;
}

void CHeaderSection::copy_from(const CHeaderSection& other) {
    flags = other.flags;
    title = other.title;
    id = other.id;
    width = other.width;
    parent = other.parent;
    children = other.children;
    // The copied children still point at the source's nodes, so the subtree is linked to its new
    // addresses.
    for (CHeaderSection& child : children)
        child.set_parent(this);
}

void CHeaderSection::set_parent(CHeaderSection* new_parent) {
    parent = new_parent;
    for (CHeaderSection& child : children)
        child.set_parent(this);
}

CHeaderSection* CHeaderSection::find(std::uint32_t section_id) {
    if (id == section_id)
        return this;
    for (CHeaderSection& child : children)
        if (CHeaderSection* found = child.find(section_id))
            return found;
    return nullptr;
}

void CHeaderSection::collect_visible_leaves(std::vector<CHeaderSection*>& leaves) {
    // Hiding a group drops its whole subtree, whatever flags the children have.
    if (has(SECTION_HIDDEN))
        return;
    if (is_leaf()) {
        leaves.push_back(this);
        return;
    }
    for (CHeaderSection& child : children)
        child.collect_visible_leaves(leaves);
}

void CHeaderSection::layout(const TEXT_METRICS& metrics, int margin, bool is_root) {
    if (has(SECTION_HIDDEN)) {
        rect = {};
        return;
    }
    // The root starts empty because it has no title band. With height 16, no leading and margin 4
    // a leaf is 24 tall, and a group over such leaves is 48.
    rect = is_root ? GRID_RECT{} : GRID_RECT{0, 0, width, metrics.height + metrics.external_leading + 2 * margin};
    if (is_leaf())
        return;
    rect.right = 0;
    int tallest = 0;
    for (CHeaderSection& child : children) {
        child.layout(metrics, margin, false);
        rect.right += child.rect.width();
        tallest = std::max(tallest, child.rect.bottom);
    }
    rect.bottom += tallest;
}

void CHeaderSection::stretch_height(int h) {
    int tallest_child = 0;
    for (const CHeaderSection& child : children)
        tallest_child = std::max(tallest_child, child.rect.height());
    if (tallest_child <= 0) {
        rect.bottom = rect.top + h;
        return;
    }
    // The title band and the children keep the share of the height they had in the first pass.
    const int own = rect.height();
    int children_height = tallest_child;
    if (own - tallest_child > 0) {
        // A group 72 tall with children of 48, stretched to 100, gets a band of 24 * 100 / 72 =
        // 33. The children take the other 67, so rounding loses no pixel.
        const int title_band = (own - tallest_child) * h / own;
        rect.bottom = rect.top + title_band;
        children_height = h - title_band;
    }
    for (CHeaderSection& child : children)
        child.stretch_height(children_height);
}

void CHeaderSection::move_by(int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    if (!is_leaf()) {
        // Offsets are added to rectangles that still start at 0, so this pass must follow a fresh
        // layout and run once.
        int x = dx;
        for (CHeaderSection& child : children) {
            child.move_by(x, rect.bottom);
            x += child.rect.width();
        }
    }
    // Gives a group the sum of its children's widths, which layout put only in the rectangle.
    width = rect.width();
}

void CHeaderSection::shift_x(int dx) {
    rect.left += dx;
    rect.right += dx;
    for (CHeaderSection& child : children)
        child.shift_x(dx);
}

void CHeaderSection::reflow_children() {
    int x = rect.left;
    for (CHeaderSection& child : children) {
        child.shift_x(x - child.rect.left);
        x += child.rect.width();
        child.reflow_children();
    }
}

// Climbs from the section towards the root until a width is already right. In a group of 60 and
// 40, widening the first to 80 shifts the second by 20 and makes the group 120, which in turn
// shifts the group's later siblings. Limits are not applied here; track_resize does that
// beforehand.
void CHeaderSection::set_width(int w) {
    CHeaderSection* section = this;
    while (section->width != w) {
        const int old_width = section->width;
        section->width = w;
        section->rect.right = section->rect.left + w;
        if (!section->parent)
            return;
        bool after = false;
        int siblings_width = 0;
        for (CHeaderSection& sibling : section->parent->children) {
            if (after)
                sibling.shift_x(w - old_width);
            if (&sibling == section)
                after = true;
            siblings_width += sibling.width;
        }
        w = siblings_width;
        section = section->parent;
    }
}

CHeaderSection* CHeaderSection::section_at(int x, int y) {
    if (x < rect.left || x >= rect.right)
        return nullptr;
    const bool is_root = parent == nullptr;
    const bool in_band = y >= rect.top && y < rect.bottom;
    // The root's rectangle spans the whole header, so a hit on it must go on to the children.
    if (in_band && !is_root)
        return this;
    // The children of a collapsed group are not shown and must not be hit.
    if (has(SECTION_COLLAPSED))
        return nullptr;
    for (CHeaderSection& child : children)
        if (CHeaderSection* hit = child.section_at(x, y))
            return hit;
    return nullptr;
}

}  // namespace qelt::grid

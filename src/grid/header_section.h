#pragma once
// One node of a grid header's section tree: a column, or a group whose title band spans the
// sections below it. The tree's first pass sizes every section, the second shares the header
// height between a group's title band and its children, the third places them left to right.

#include "grid/grid_geometry.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace qelt::grid {

enum HEADER_SECTION_FLAGS : std::uint32_t {
    SECTION_COLLAPSED = 0x1,  // a group shown as one leaf
    SECTION_HIDDEN = 0x2,     // takes no room and is no column
    SECTION_CLICKABLE = 0x4,  // can be pressed, clicked and dragged among its siblings
    SECTION_FIXED = 0x8,      // the user cannot resize it and fitting leaves it alone
    SECTION_FILL = 0x10,      // takes what fitting leaves over
};

class CHeaderSection {
public:
    CHeaderSection() = default;
    CHeaderSection(std::u16string title, std::uint32_t id, int width, std::uint32_t flags = 0);
    // A copy takes flags, title, id, width and the parent, and deep-copies the children; its
    // limits and rectangle start afresh, so limits are set on the header's own copy.
    CHeaderSection(const CHeaderSection& other);
    CHeaderSection& operator=(const CHeaderSection& other);

    std::uint32_t flags = 0;
    std::u16string title;
    std::uint32_t id = 0;
    int width = 0;
    int min_width = 0;
    int max_width = 10000;
    // What fitting scales from: the width the program or the user last gave the section, never
    // what an earlier fit squeezed it to while the window was still tiny. fitted_width is the
    // width the last fit gave it; a width that differs from it was set since and becomes the
    // wanted one. A copy starts both afresh, like the limits.
    int wanted_width = 0;
    int fitted_width = -1;
    GRID_RECT rect;
    CHeaderSection* parent = nullptr;
    std::list<CHeaderSection> children;

    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
    bool is_leaf() const { return children.empty() || has(SECTION_COLLAPSED); }

    // Makes this section the parent of its children, down the whole subtree.
    void set_parent(CHeaderSection* new_parent);
    CHeaderSection* find(std::uint32_t section_id);
    void collect_visible_leaves(std::vector<CHeaderSection*>& leaves);

    // First layout pass: every section as tall as one line of title, groups as wide as their children.
    void layout(const TEXT_METRICS& metrics, int margin, bool is_root);
    // Second pass: the section takes height h, a group sharing it between title band and children.
    void stretch_height(int h);
    // Third pass: moves the section by (dx, dy) and places its children left to right below its title.
    void move_by(int dx, int dy);
    void shift_x(int dx);
    // Places the children left to right from this section's left edge, down the subtree.
    void reflow_children();
    // Resizes the section; later siblings move and every enclosing group takes the sum of its children.
    void set_width(int w);
    // The section under (x, y) in section coordinates: a leaf, or a group when in its title band.
    CHeaderSection* section_at(int x, int y);

private:
    void copy_from(const CHeaderSection& other);
};

}  // namespace qelt::grid

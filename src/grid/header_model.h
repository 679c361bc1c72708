#pragma once
// The header of a grid without its window: the section tree under an invisible root, the visible
// leaves that are the grid's columns, fitting the columns to the window, resizing a section by its
// right edge and moving a section among its siblings.

#include "grid/header_section.h"

#include <vector>

namespace qelt::grid {

class CGridHeaderModel {
public:
    // Appends copies of the sections below the root; refresh_sections lays them out.
    void add_sections(const std::vector<CHeaderSection>& sections);
    // Collects the visible leaves and lays the tree out for the header font.
    void refresh_sections();
    // The header font's metrics; the margin is a quarter of the text height.
    void set_metrics(const TEXT_METRICS& metrics);
    // Lays out again with the current widths (first pass, then heights and places).
    void update_layout();

    CHeaderSection* find_section(std::uint32_t id);
    // Shares available_width (the header's width less the body's scroll bar) among the resizable
    // visible leaves; false when nothing changed.
    bool fit_sections_to_width(int available_width);
    // True when (x, y), in header coordinates, is on the right edge of a resizable leaf.
    bool is_on_resize_edge(int x, int y) const;
    // The section under (x, y) in header coordinates.
    CHeaderSection* section_at(int x, int y);

    // Resizing by an edge: begin_resize picks the section whose edge is under (x, y) (the
    // last of several, keeping the first as the alternative for a shrink to nothing).
    bool begin_resize(int x, int y);
    // Moves the resized section's right edge to header x (without the origin); true when a
    // width changed.
    bool track_resize(int right_edge);
    void end_resize();
    CHeaderSection* resize_section() const { return resize_section_; }

    // Moves a section to just after target when it stood before it, else just before it; only
    // among siblings. False when the move is void.
    bool move_section(CHeaderSection* moved, CHeaderSection* target);

    const std::vector<CHeaderSection*>& visible_leaves() const { return visible_leaves_; }
    CHeaderSection& root() { return root_; }
    const CHeaderSection& root() const { return root_; }
    int height() const { return root_.rect.height(); }
    int margin() const { return margin_; }

    int base_x = 0;
    // The sections' x origin: base_x less the horizontal scroll position.
    int origin_x = 0;

private:
    void align_section_heights();

    CHeaderSection root_;
    std::vector<CHeaderSection*> visible_leaves_;
    TEXT_METRICS metrics_;
    int margin_ = 0;
    CHeaderSection* resize_section_ = nullptr;
    CHeaderSection* resize_alternative_ = nullptr;
};

}  // namespace qelt::grid

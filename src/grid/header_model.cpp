/*
 * Keeps the section tree of a grid header and a flat list of its visible leaves, and turns their
 * widths into rectangles. After sections are added, refresh_sections gathers the leaves and lays
 * the tree out; fitting, edge tests and resizing then work on that list. Fitting writes leaf
 * widths and lays out again, while a drag runs through begin_resize, track_resize and end_resize
 * and adjusts rectangles in place. The leaves and the resized section are raw pointers to the
 * tree's list nodes, so they hold only while those nodes live.
 */
#include "grid/header_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace qelt::grid {

void CGridHeaderModel::add_sections(const std::vector<CHeaderSection>& sections) {
    for (const CHeaderSection& section : sections) {
        root_.children.push_back(section);
        // The copy still carries its source's parent pointer. List nodes keep their address as
        // more are appended, so pointers to earlier sections stay valid.
        root_.children.back().set_parent(&root_);
    }
}

void CGridHeaderModel::set_metrics(const TEXT_METRICS& metrics) {
    metrics_ = metrics;
    // The margin pads the title in layout and is also the reach of a resize edge: a height of 18
    // gives 4 pixels either side.
    margin_ = metrics.height / 4;
}

void CGridHeaderModel::refresh_sections() {
    resize_section_ = nullptr;
    resize_alternative_ = nullptr;
    visible_leaves_.clear();
    // A root without children counts as a leaf and would collect itself as a column.
    if (!root_.children.empty())
        root_.collect_visible_leaves(visible_leaves_);
    update_layout();
}

void CGridHeaderModel::update_layout() {
    root_.layout(metrics_, margin_, true);
    align_section_heights();
}

void CGridHeaderModel::align_section_heights() {
    int tallest = 0;
    for (const CHeaderSection& section : root_.children)
        tallest = std::max(tallest, section.rect.height());
    for (CHeaderSection& section : root_.children)
        section.stretch_height(tallest);
    int x = root_.rect.left;
    for (CHeaderSection& section : root_.children) {
        section.move_by(x, root_.rect.top);
        // move_by has just set width from the rectangle, which is empty for a hidden section, so
        // no gap opens.
        x += section.width;
    }
}

CHeaderSection* CGridHeaderModel::find_section(std::uint32_t id) {
    if (id == root_.id)
        return &root_;
    for (CHeaderSection& section : root_.children)
        if (CHeaderSection* found = section.find(id))
            return found;
    return nullptr;
}

bool CGridHeaderModel::fit_sections_to_width(int available_width) {
    int fixed = 0;
    int resizable = 0;
    std::vector<int> before;
    for (CHeaderSection* leaf : visible_leaves_) {
        before.push_back(leaf->width);
        // Runs before the early return, so a newly set width is remembered even when nothing can
        // be fitted.
        if (leaf->width != leaf->fitted_width)
            leaf->wanted_width = leaf->width;
        (leaf->has(SECTION_FIXED) ? fixed : resizable) += leaf->wanted_width;
    }
    if (visible_leaves_.empty() || resizable <= 0 || available_width <= 0)
        return false;
    int room = available_width - fixed;
    // Fixed 100, wanted 100 and 300, available 300: room is 200, the factor 0.5 and the widths 50
    // and 150.
    const double factor = std::max(0.0, static_cast<double>(room) / resizable);
    CHeaderSection* fill = nullptr;
    for (CHeaderSection* leaf : visible_leaves_) {
        // A column hidden by a width of 0 stays hidden; one a tiny window squeezed to 0 opens again.
        if (leaf->has(SECTION_FIXED) || leaf->wanted_width == 0)
            continue;
        const int scaled = std::max(1, static_cast<int>(leaf->wanted_width * factor + 0.5));
        // The minimum wins if it exceeds the maximum, a case std::clamp does not allow.
        const int width = scaled < leaf->min_width ? leaf->min_width : std::min(scaled, leaf->max_width);
        leaf->width = leaf->fitted_width = width;
        room -= width;
        if (leaf->has(SECTION_FILL))
            fill = leaf;
    }
    // Room left by rounding or limits goes to the last fill leaf, even past its maximum. Three
    // leaves wanting 33 in 50 get 17 each, so room is -1 and the fill leaf ends at 16.
    if (room != 0 && fill)
        fill->width = fill->fitted_width = std::max(fill->width + room, fill->min_width);
    const bool changed = !std::equal(before.begin(), before.end(), visible_leaves_.begin(),
                                     [](int width, const CHeaderSection* leaf) { return width == leaf->width; });
    if (changed)
        update_layout();
    return changed;
}

bool CGridHeaderModel::is_on_resize_edge(int x, int y) const {
    if (y < root_.rect.top || y >= root_.rect.bottom)
        return false;
    for (const CHeaderSection* leaf : visible_leaves_) {
        if (leaf->has(SECTION_FIXED))
            continue;
        if (std::abs(x - origin_x - leaf->rect.right) <= margin_ && y >= leaf->rect.top && y < leaf->rect.bottom)
            return true;
    }
    return false;
}

CHeaderSection* CGridHeaderModel::section_at(int x, int y) {
    return root_.section_at(x - origin_x, y);
}

bool CGridHeaderModel::begin_resize(int x, int y) {
    std::vector<CHeaderSection*> candidates;
    for (CHeaderSection* leaf : visible_leaves_) {
        if (leaf->has(SECTION_FIXED))
            continue;
        if (std::abs(leaf->rect.right + origin_x - x) <= margin_ && y >= leaf->rect.top && y < leaf->rect.bottom)
            candidates.push_back(leaf);
    }
    if (candidates.empty())
        return false;
    // A leaf of width 0 shares its right edge with the one before it. Taking the last lets a pull
    // to the right open it, while a pull to the left passes to the first.
    resize_section_ = candidates.back();
    resize_alternative_ = candidates.size() >= 2 ? candidates.front() : nullptr;
    return true;
}

bool CGridHeaderModel::track_resize(int right_edge) {
    while (resize_section_) {
        CHeaderSection& section = *resize_section_;
        if (right_edge == section.rect.left)
            return false;
        const int wanted = right_edge - section.rect.left;
        const int width = wanted > section.max_width ? section.max_width : std::max(wanted, section.min_width);
        if (width != section.width) {
            // The first change of width settles which section this drag resizes.
            resize_alternative_ = nullptr;
            section.set_width(width);
            // The layout the user now sees is the one later fits scale from.
            for (CHeaderSection* leaf : visible_leaves_)
                leaf->fitted_width = -1;
            return true;
        }
        // Several edges under the pointer and a shrink to nothing: the other section takes over,
        // so a column squeezed to 0 can be pulled open again.
        if (!resize_alternative_ || width != 0 || resize_alternative_->width == 0)
            return false;
        resize_section_ = resize_alternative_;
        resize_alternative_ = nullptr;
    }
    return false;
}

void CGridHeaderModel::end_resize() {
    resize_section_ = nullptr;
    resize_alternative_ = nullptr;
}

bool CGridHeaderModel::move_section(CHeaderSection* moved, CHeaderSection* target) {
    if (!moved || !target || moved == target || moved->parent != target->parent || !moved->parent)
        return false;
    std::list<CHeaderSection>& siblings = moved->parent->children;
    auto moved_at = siblings.end();
    auto target_at = siblings.end();
    bool moved_first = false;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (&*it == moved) {
            moved_at = it;
            moved_first = target_at == siblings.end();
        }
        if (&*it == target)
            target_at = it;
    }
    // splice inserts before the given position, hence std::next when moving right: A moved to C in
    // A B C gives B C A. It relinks the node without copying, so section pointers and limits
    // survive.
    siblings.splice(moved_first ? std::next(target_at) : target_at, siblings, moved_at);
    root_.reflow_children();
    visible_leaves_.clear();
    root_.collect_visible_leaves(visible_leaves_);
    return true;
}

}  // namespace qelt::grid

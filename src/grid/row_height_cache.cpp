/*
 * Keeps list nodes in order of use and a vector of iterators to them sorted by row. Splicing moves
 * a node without invalidating its iterator, so a use reorders the list while the vector stays as
 * it is. Free nodes stay ahead of the stored ones, so put takes from the front.
 */
#include "grid/row_height_cache.h"

#include <algorithm>

namespace qelt::grid {

void CRowHeightCache::reset(std::size_t n) {
    nodes_.resize(nodes_.size() + n);
    clear();
}

void CRowHeightCache::clear() {
    for (NODE& node : nodes_)
        node.row = free_row;
    by_row_.clear();
}

std::vector<CRowHeightCache::NODES::iterator>::iterator CRowHeightCache::lower_bound(std::size_t row) {
    return std::lower_bound(by_row_.begin(), by_row_.end(), row,
                            [](const NODES::iterator& node, std::size_t wanted) { return node->row < wanted; });
}

std::optional<std::size_t> CRowHeightCache::find(std::size_t row) {
    const auto at = lower_bound(row);
    if (at == by_row_.end() || (*at)->row != row)
        return std::nullopt;
    nodes_.splice(nodes_.end(), nodes_, *at);
    return (*at)->height;
}

void CRowHeightCache::put(std::size_t row, std::size_t height) {
    if (nodes_.empty())
        return;
    const auto at = lower_bound(row);
    if (at != by_row_.end() && (*at)->row == row) {
        nodes_.splice(nodes_.end(), nodes_, *at);
        (*at)->height = height;
        return;
    }
    const NODES::iterator recycled = nodes_.begin();
    if (recycled->row != free_row) {
        const auto old = lower_bound(recycled->row);
        // The vector must lose the old row before the node is renumbered, since its searches
        // compare the rows held in the nodes.
        by_row_.erase(old);
    }
    recycled->row = row;
    recycled->height = height;
    nodes_.splice(nodes_.end(), nodes_, recycled);
    by_row_.insert(lower_bound(row), recycled);
}

}  // namespace qelt::grid

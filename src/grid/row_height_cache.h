#pragma once
// Measured row heights of a grid with rows of their own heights: a fixed pool of nodes reused
// least recently used first, looked up by row through a vector sorted by row. The pool's size,
// not the row count, bounds the memory.

#include <cstddef>
#include <list>
#include <optional>
#include <vector>

namespace qelt::grid {

class CRowHeightCache {
public:
    // Adds n free nodes and forgets every stored height.
    void reset(std::size_t n);
    // Forgets every stored height and keeps the nodes.
    void clear();
    // The stored height of a row; a hit becomes the most recently used.
    std::optional<std::size_t> find(std::size_t row);
    // Stores a height, reusing the least recently used node when the row has none.
    void put(std::size_t row, std::size_t height);

    std::size_t node_count() const { return nodes_.size(); }
    std::size_t stored_count() const { return by_row_.size(); }

private:
    static constexpr std::size_t free_row = static_cast<std::size_t>(-1);
    struct NODE {
        std::size_t row = free_row;
        std::size_t height = 0;
    };
    using NODES = std::list<NODE>;

    std::vector<NODES::iterator>::iterator lower_bound(std::size_t row);

    NODES nodes_;  // least recently used first
    std::vector<NODES::iterator> by_row_;
};

}  // namespace qelt::grid

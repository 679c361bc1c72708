#pragma once
// The cells of the aligner's lattice that its search reaches, by node index. A best-first search
// reaches a band around the cheapest path, so keeping only those cells turns the memory of two
// long documents from the product of their lengths into a little more than their sum.

#include <cstdint>
#include <vector>

namespace qelt {

// The bead that reached a node most cheaply (0 none, else 2 to 7) and that cheapest accumulated cost.
struct LATTICE_CELL {
    double cost = 0.0;
    std::uint16_t move = 0;
};

// An open-addressing table of 16 bytes per slot; node indices below 2^60.
class CSparseLattice {
public:
    // Sets the node's cell.
    void set(std::uint64_t index, const LATTICE_CELL& cell);
    // The node's cell; no move and cost 0 when the search has not reached it.
    LATTICE_CELL get(std::uint64_t index) const;
    std::size_t size() const { return used_; }

private:
    struct SLOT {
        std::uint64_t key_and_move = 0;  // (node index + 1) << 3 | move; 0 marks a free slot
        double cost = 0.0;
    };

    std::size_t slot_of(std::uint64_t key) const;
    void grow();

    std::vector<SLOT> slots_;
    std::size_t used_ = 0;
    unsigned shift_ = 64;
};

}  // namespace qelt

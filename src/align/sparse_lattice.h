#pragma once
// The cells of the aligner's lattice that its search reaches, by node index. A best-first search
// reaches a band around the cheapest path, so keeping only those cells turns the memory of two
// long documents from the product of their lengths into a little more than their sum.

#include <cstdint>
#include <vector>

namespace qelt {

// The bead that reached a node most cheaply (0 none) and that cheapest accumulated cost.
struct LATTICE_CELL {
    double cost = 0.0;
    std::uint16_t move = 0;
};

// An open-addressing table; node indices below 2^63.
class CSparseLattice {
public:
    // The node's cell, made with no move and cost 0 when the node had none. The reference stays
    // valid until the next call of `cell`.
    LATTICE_CELL& cell(std::uint64_t index);
    const LATTICE_CELL* find(std::uint64_t index) const;
    std::size_t size() const { return used_; }

private:
    struct SLOT {
        std::uint64_t key = 0;  // node index + 1; 0 marks a free slot
        LATTICE_CELL cell;
    };

    std::size_t slot_of(std::uint64_t key) const;
    void grow();

    std::vector<SLOT> slots_;
    std::size_t used_ = 0;
    unsigned shift_ = 64;
};

}  // namespace qelt

#pragma once
// The cells of the aligner's lattice that its search reaches. A best-first search reaches a band
// around the cheapest path, so each row keeps only the run of columns from the first to the last
// cell reached in it: the memory of two long documents grows with their length times the band's
// width rather than with the product of their lengths, and the cells the search meets one after
// the other lie side by side.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt {

// The bead that reached a node most cheaply (0 none, else 2 to 7) and that cheapest accumulated cost.
struct LATTICE_CELL {
    double cost = 0.0;
    std::uint16_t move = 0;
};

class CSparseLattice {
public:
    // A lattice of rows by columns cells, none reached yet.
    CSparseLattice(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns) {}

    // Sets the cell.
    void set(std::size_t row, std::size_t column, const LATTICE_CELL& cell);
    // The cell; no move and cost 0 when the search has not reached it.
    LATTICE_CELL get(std::size_t row, std::size_t column) const;

private:
    struct ROW {
        std::size_t first = 0;
        std::vector<double> costs;
        std::vector<std::uint8_t> moves;
    };

    // Makes the row's run hold the column, growing by a quarter at least so that a run widening
    // one cell at a time is copied only now and then.
    static void cover(ROW& row, std::size_t column, std::size_t columns);

    std::vector<ROW> rows_;
    std::size_t columns_;
};

}  // namespace qelt

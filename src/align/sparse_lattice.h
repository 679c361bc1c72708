#pragma once
// The cells of the aligner's lattice that its search reaches. A best-first search reaches a band
// around the cheapest path, so each row keeps only the run of columns from the first to the last
// cell reached in it: the memory of two long documents grows with their length times the band's
// width rather than with the product of their lengths, and the cells the search meets one after
// the other lie side by side.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt {

// One value per cell of a rows by columns grid, kept for the run of columns of each row from the
// first to the last cell written; every other cell reads as `empty`.
template <typename Value>
class CBandRows {
public:
    CBandRows(std::size_t rows, std::size_t columns, Value empty) : rows_(rows), columns_(columns), empty_(empty) {}

    Value get(std::size_t row, std::size_t column) const {
        const ROW& cells = rows_[row];
        if (column < cells.first || column >= cells.first + cells.values.size()) return empty_;
        return cells.values[column - cells.first];
    }

    Value& at(std::size_t row, std::size_t column) {
        ROW& cells = rows_[row];
        cover(cells, column);
        return cells.values[column - cells.first];
    }

private:
    struct ROW {
        std::size_t first = 0;
        std::vector<Value> values;
    };

    // Makes the row's run hold the column, growing by a quarter at least so that a run widening
    // one cell at a time is copied only now and then.
    void cover(ROW& row, std::size_t column) const {
        const std::size_t size = row.values.size();
        if (size == 0) {
            row.first = column;
            row.values.assign(1, empty_);
            return;
        }
        const std::size_t step = std::max<std::size_t>(32, size / 8);
        if (column < row.first) {
            const std::size_t first = std::min(column, row.first > step ? row.first - step : 0);
            row.values.insert(row.values.begin(), row.first - first, empty_);
            row.first = first;
        } else if (column >= row.first + size) {
            const std::size_t end = std::max(column + 1, std::min(columns_, row.first + size + step));
            row.values.resize(end - row.first, empty_);
        }
    }

    std::vector<ROW> rows_;
    std::size_t columns_;
    Value empty_;
};

// The bead that reached a node most cheaply (0 none, else 2 to 7) and that cheapest accumulated cost.
struct LATTICE_CELL {
    double cost = 0.0;
    std::uint16_t move = 0;
};

class CSparseLattice {
public:
    // A lattice of rows by columns cells, none reached yet.
    CSparseLattice(std::size_t rows, std::size_t columns) : costs_(rows, columns, 0.0), moves_(rows, columns, 0) {}

    void set(std::size_t row, std::size_t column, const LATTICE_CELL& cell) {
        costs_.at(row, column) = cell.cost;
        moves_.at(row, column) = static_cast<std::uint8_t>(cell.move);
    }
    // The cell; no move and cost 0 when the search has not reached it.
    LATTICE_CELL get(std::size_t row, std::size_t column) const {
        return {costs_.get(row, column), moves_.get(row, column)};
    }

private:
    CBandRows<double> costs_;
    CBandRows<std::uint8_t> moves_;
};

}  // namespace qelt

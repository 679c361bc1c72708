/*
 * Keeps each lattice row as one contiguous run of costs with a parallel run of moves, which set
 * widens through cover before writing, while get answers a cell outside the run with a default
 * one.
 */
#include "align/sparse_lattice.h"

#include <algorithm>

namespace qelt {

void CSparseLattice::cover(ROW& row, std::size_t column, std::size_t columns) {
    const std::size_t size = row.costs.size();
    if (size == 0) {
        row.first = column;
        row.costs.assign(1, 0.0);
        row.moves.assign(1, 0);
        return;
    }
    const std::size_t step = std::max<std::size_t>(64, size / 4);
    if (column < row.first) {
        // The run grows past the asked column so that small steps to the left rarely copy it: with
        // first 100, 80 cells and column 99, step is 64 and the run then starts at 36.
        const std::size_t first = std::min(column, row.first > step ? row.first - step : 0);
        row.costs.insert(row.costs.begin(), row.first - first, 0.0);
        row.moves.insert(row.moves.begin(), row.first - first, 0);
        row.first = first;
    } else if (column >= row.first + size) {
        const std::size_t end = std::max(column + 1, std::min(columns, row.first + size + step));
        row.costs.resize(end - row.first, 0.0);
        row.moves.resize(end - row.first, 0);
    }
}

void CSparseLattice::set(std::size_t row, std::size_t column, const LATTICE_CELL& cell) {
    ROW& cells = rows_[row];
    cover(cells, column, columns_);
    cells.costs[column - cells.first] = cell.cost;
    cells.moves[column - cells.first] = static_cast<std::uint8_t>(cell.move);
}

LATTICE_CELL CSparseLattice::get(std::size_t row, std::size_t column) const {
    const ROW& cells = rows_[row];
    if (column < cells.first || column >= cells.first + cells.costs.size()) return {};
    return {cells.costs[column - cells.first], cells.moves[column - cells.first]};
}

}  // namespace qelt

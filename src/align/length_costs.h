#pragma once
// Bead costs remembered by the bead's two lengths. Without dictionary coverage a bead's cost depends
// on its lengths alone, and the same pairs of lengths come back all over a lattice; each is worked
// out once (the same function on the same arguments, so the very same value).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/sentence_aligner.h"

namespace qelt {

class CLengthCosts {
public:
    // Costs at the ratio c, with no coverage when `dictionary`; lengths up to the maxima are kept,
    // in a table of at most `max_cells` (and never more than a few megabytes).
    CLengthCosts(double c, bool dictionary, std::int64_t max_l1, std::int64_t max_l2, std::int64_t max_cells)
        : c_(c), dictionary_(dictionary) {
        const std::int64_t cells = std::clamp<std::int64_t>(max_cells, 1, kMaxCells);
        rows_ = std::clamp<std::int64_t>(max_l1 + 1, 1, std::min(kMaxSide, cells));
        columns_ = std::clamp<std::int64_t>(max_l2 + 1, 1, cells / rows_);
        table_.assign(static_cast<std::size_t>(rows_ * columns_), std::numeric_limits<double>::quiet_NaN());
    }

    double operator()(std::int64_t l1, std::int64_t l2) {
        if (l1 < 0 || l2 < 0 || l1 >= rows_ || l2 >= columns_) return compute(l1, l2);
        double& known = table_[static_cast<std::size_t>(l1 * columns_ + l2)];
        if (std::isnan(known)) known = compute(l1, l2);
        return known;
    }

private:
    static constexpr std::int64_t kMaxSide = 4096;
    static constexpr std::int64_t kMaxCells = std::int64_t{1} << 20;

    double compute(std::int64_t l1, std::int64_t l2) const {
        return dictionary_ ? gale_church_cost_with_dictionary(c_, l1, l2, 0.0) : gale_church_cost(c_, l1, l2);
    }

    double c_;
    bool dictionary_;
    std::int64_t rows_ = 1;
    std::int64_t columns_ = 1;
    std::vector<double> table_;
};

}  // namespace qelt

/*
 * Works out how far a packed file may unpack and counts what its readers take from that total.
 */
#include "base/inflate_budget.h"

#include <algorithm>

namespace qelt {

std::uint64_t inflate_budget(std::uint64_t packed_size, const INFLATE_LIMITS& limits) {
    // Dividing first keeps the product from overflowing: with ratio 30 and cap 100, 4 bytes exceed
    // 3 and give the cap.
    const std::uint64_t relative =
        limits.ratio != 0 && packed_size > limits.cap / limits.ratio ? limits.cap : packed_size * limits.ratio;
    return std::clamp(relative, std::min(limits.floor, limits.cap), limits.cap);
}

CInflateBudget::CInflateBudget(std::uint64_t packed_size, const INFLATE_LIMITS& limits)
    : total_(inflate_budget(packed_size, limits)) {}

void CInflateBudget::reset(std::uint64_t packed_size, const INFLATE_LIMITS& limits) {
    total_ = inflate_budget(packed_size, limits);
    used_ = 0;
    overrun_ = false;
}

bool CInflateBudget::take(std::uint64_t bytes) {
    // A failed exchange reloads used, so the fit is tested again against what other threads took.
    std::uint64_t used = used_.load();
    do {
        if (bytes > total_ - std::min(used, total_)) {
            overrun_ = true;
            return false;
        }
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

std::uint64_t CInflateBudget::left() const { return total_ - std::min(used_.load(), total_); }

}  // namespace qelt

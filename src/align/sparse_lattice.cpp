#include "align/sparse_lattice.h"

namespace qelt {
namespace {

constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;
constexpr unsigned kInitialBits = 10;
constexpr unsigned kMoveBits = 3;
constexpr std::uint64_t kMoveMask = (1u << kMoveBits) - 1;

}  // namespace

std::size_t CSparseLattice::slot_of(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * kGoldenRatio) >> shift_);
    while (slots_[slot].key_and_move != 0 && (slots_[slot].key_and_move >> kMoveBits) != key) slot = (slot + 1) & mask;
    return slot;
}

void CSparseLattice::grow() {
    std::vector<SLOT> old;
    old.swap(slots_);
    const unsigned bits = old.empty() ? kInitialBits : 64 - shift_ + 1;
    slots_.resize(std::size_t{1} << bits);
    shift_ = 64 - bits;
    for (const SLOT& slot : old) {
        if (slot.key_and_move != 0) slots_[slot_of(slot.key_and_move >> kMoveBits)] = slot;
    }
}

void CSparseLattice::set(std::uint64_t index, const LATTICE_CELL& cell) {
    // Kept at most half full, so a probe ends after a few slots.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::uint64_t key = index + 1;
    SLOT& slot = slots_[slot_of(key)];
    if (slot.key_and_move == 0) ++used_;
    slot.key_and_move = key << kMoveBits | (cell.move & kMoveMask);
    slot.cost = cell.cost;
}

LATTICE_CELL CSparseLattice::get(std::uint64_t index) const {
    if (slots_.empty()) return {};
    const SLOT& slot = slots_[slot_of(index + 1)];
    if (slot.key_and_move == 0) return {};
    return {slot.cost, static_cast<std::uint16_t>(slot.key_and_move & kMoveMask)};
}

}  // namespace qelt

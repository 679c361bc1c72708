#include "align/sparse_lattice.h"

namespace qelt {
namespace {

constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;
constexpr unsigned kInitialBits = 10;

}  // namespace

std::size_t CSparseLattice::slot_of(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * kGoldenRatio) >> shift_);
    while (slots_[slot].key != 0 && slots_[slot].key != key) slot = (slot + 1) & mask;
    return slot;
}

void CSparseLattice::grow() {
    std::vector<SLOT> old;
    old.swap(slots_);
    const unsigned bits = old.empty() ? kInitialBits : 64 - shift_ + 1;
    slots_.resize(std::size_t{1} << bits);
    shift_ = 64 - bits;
    for (const SLOT& slot : old) {
        if (slot.key != 0) slots_[slot_of(slot.key)] = slot;
    }
}

LATTICE_CELL& CSparseLattice::cell(std::uint64_t index) {
    // Kept at most half full, so a probe ends after a few slots.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::uint64_t key = index + 1;
    SLOT& slot = slots_[slot_of(key)];
    if (slot.key == 0) {
        slot.key = key;
        ++used_;
    }
    return slot.cell;
}

const LATTICE_CELL* CSparseLattice::find(std::uint64_t index) const {
    if (slots_.empty()) return nullptr;
    const SLOT& slot = slots_[slot_of(index + 1)];
    return slot.key == 0 ? nullptr : &slot.cell;
}

}  // namespace qelt

#pragma once
// A hash table from 64-bit keys to small values, open addressing with linear probing. The
// sequence searches look up one key per window of a text of millions of tokens, where node-based
// maps spend their time allocating and chasing pointers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt {

template <typename Value>
class CKeyTable {
public:
    // Every key but this one can be stored.
    static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

    // The key's value, made with Value{} when the key is new.
    Value& operator[](std::uint64_t key) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        SLOT& slot = slots_[find_slot(key)];
        if (slot.key == kNoKey) {
            slot = {key, Value{}};
            ++size_;
        }
        return slot.value;
    }

    // The key's value, or null when the table does not hold it.
    const Value* find(std::uint64_t key) const {
        if (size_ == 0) return nullptr;
        const SLOT& slot = slots_[find_slot(key)];
        return slot.key == kNoKey ? nullptr : &slot.value;
    }
    Value* find(std::uint64_t key) { return const_cast<Value*>(static_cast<const CKeyTable&>(*this).find(key)); }

    // Asks for the key's first slot ahead of a lookup.
    void prefetch(std::uint64_t key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home_slot(key)]);
    }

    // Calls visit(key, value) for every entry, in no particular order.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (const SLOT& slot : slots_) {
            if (slot.key != kNoKey) visit(slot.key, slot.value);
        }
    }

    std::size_t size() const { return size_; }

private:
    // A key and its value side by side, so that a lookup touches one cache line.
    struct SLOT {
        std::uint64_t key;
        Value value;
    };

    std::size_t home_slot(std::uint64_t key) const {
        // The top bits of the product mix every bit of the key.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::size_t find_slot(std::uint64_t key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = home_slot(key);
        while (slots_[slot].key != kNoKey && slots_[slot].key != key) slot = (slot + 1) & mask;
        return slot;
    }

    void grow() {
        std::vector<SLOT> slots(slots_.empty() ? 1024 : 2 * slots_.size(), SLOT{kNoKey, Value{}});
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
        slots.swap(slots_);
        for (const SLOT& slot : slots) {
            if (slot.key != kNoKey) slots_[find_slot(slot.key)] = slot;
        }
    }

    std::vector<SLOT> slots_;
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace qelt

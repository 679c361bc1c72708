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
        if (2 * (size_ + 1) > keys_.size()) grow();
        std::size_t slot = find_slot(key);
        if (keys_[slot] == kNoKey) {
            keys_[slot] = key;
            values_[slot] = Value{};
            ++size_;
        }
        return values_[slot];
    }

    // The key's value, or null when the table does not hold it.
    const Value* find(std::uint64_t key) const {
        if (size_ == 0) return nullptr;
        const std::size_t slot = find_slot(key);
        return keys_[slot] == kNoKey ? nullptr : &values_[slot];
    }

    // Calls visit(key, value) for every entry, in no particular order.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t slot = 0; slot < keys_.size(); ++slot) {
            if (keys_[slot] != kNoKey) visit(keys_[slot], values_[slot]);
        }
    }

    std::size_t size() const { return size_; }

    // Empty, with its memory given back.
    void release() {
        keys_ = {};
        values_ = {};
        size_ = 0;
        shift_ = 64;
    }

private:
    std::size_t find_slot(std::uint64_t key) const {
        const std::size_t mask = keys_.size() - 1;
        // The top bits of the product mix every bit of the key.
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
        while (keys_[slot] != kNoKey && keys_[slot] != key) slot = (slot + 1) & mask;
        return slot;
    }

    void grow() {
        std::vector<std::uint64_t> keys(keys_.empty() ? 1024 : 2 * keys_.size(), kNoKey);
        std::vector<Value> values(keys.size());
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(keys.size()));
        keys.swap(keys_);
        values.swap(values_);
        for (std::size_t slot = 0; slot < keys.size(); ++slot) {
            if (keys[slot] == kNoKey) continue;
            const std::size_t to = find_slot(keys[slot]);
            keys_[to] = keys[slot];
            values_[to] = values[slot];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<Value> values_;
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace qelt

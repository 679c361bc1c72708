#pragma once
// The answers of a project's group lookups by text: 100 slots, found through an index sorted by
// text and evicted least recently used first. Callers hold the group client's lock.

#include <algorithm>
#include <array>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

template <typename Element>
class CGroupLookupCache {
public:
    static constexpr std::size_t slot_count = 100;

    CGroupLookupCache() { reset(); }

    // The answers stored for exactly this text, which becomes the most recent; null when none.
    const std::vector<Element>* find(std::string_view key) {
        const auto at = lower_bound(key);
        if (at == index_.end() || slots_[*at].key != key) return nullptr;
        make_most_recent(*at);
        return &slots_[*at].results;
    }

    // Stores the answers of a text, in its slot when it has one, else in the least recently used.
    void store(std::string_view key, std::vector<Element> results) {
        if (find(key) != nullptr) {
            slots_[*lower_bound(key)].results = std::move(results);
            return;
        }
        const std::size_t slot = order_.front();
        if (const auto at = std::find(index_.begin(), index_.end(), slot); at != index_.end()) index_.erase(at);
        slots_[slot].key = key;
        slots_[slot].results = std::move(results);
        make_most_recent(slot);
        index_.insert(lower_bound(key), slot);
    }

    // Forgets every text; the slots are reused in slot order.
    void reset() {
        index_.clear();
        order_.clear();
        for (std::size_t slot = 0; slot < slot_count; ++slot) positions_[slot] = order_.insert(order_.end(), slot);
    }

private:
    struct SLOT {
        std::string key;
        std::vector<Element> results;
    };

    std::vector<std::size_t>::iterator lower_bound(std::string_view key) {
        return std::lower_bound(index_.begin(), index_.end(), key,
                                [this](std::size_t slot, std::string_view text) { return slots_[slot].key < text; });
    }

    void make_most_recent(std::size_t slot) { order_.splice(order_.end(), order_, positions_[slot]); }

    std::array<SLOT, slot_count> slots_;
    std::vector<std::size_t> index_;  // slots in use, by key
    std::list<std::size_t> order_;    // every slot, least recently used first
    std::array<std::list<std::size_t>::iterator, slot_count> positions_;
};

}  // namespace qelt

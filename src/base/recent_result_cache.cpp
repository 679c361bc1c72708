/*
 * Keeps a fixed number of slots threaded on two structures at once: a doubly linked list in order
 * of use and a vector of slot numbers sorted by key. Lookups search the vector, and each hit or
 * store moves its slot to the newest end of the list. With two slots, storing a and b, finding a,
 * then storing c replaces b.
 */
#include "base/recent_result_cache.h"

#include <algorithm>

namespace qelt {

CRecentResultCache::CRecentResultCache(std::size_t capacity) : entries_(capacity) {
    index_.reserve(capacity);
    reset();
}

void CRecentResultCache::reset() {
    index_.clear();
    oldest_ = newest_ = none;
    // Links every slot, empty ones included, so `put` can take `oldest_` without a separate free
    // list.
    for (std::uint32_t entry = 0; entry < entries_.size(); ++entry) {
        entries_[entry].indexed = false;
        make_newest(entry);
    }
}

std::vector<std::uint32_t>::iterator CRecentResultCache::lower_bound(std::string_view key) {
    return std::lower_bound(index_.begin(), index_.end(), key,
                            [this](std::uint32_t entry, std::string_view wanted) { return entries_[entry].key < wanted; });
}

void CRecentResultCache::unlink(std::uint32_t entry) {
    ENTRY& e = entries_[entry];
    (e.older == none ? oldest_ : entries_[e.older].newer) = e.newer;
    (e.newer == none ? newest_ : entries_[e.newer].older) = e.older;
    e.older = e.newer = none;
}

void CRecentResultCache::make_newest(std::uint32_t entry) {
    ENTRY& e = entries_[entry];
    e.older = newest_;
    e.newer = none;
    (newest_ == none ? oldest_ : entries_[newest_].newer) = entry;
    newest_ = entry;
}

// The pointer refers to the slot itself, and a later `put` may overwrite that text.
const std::string* CRecentResultCache::find(std::string_view key) {
    const auto found = lower_bound(key);
    if (found == index_.end() || entries_[*found].key != key) return nullptr;
    const std::uint32_t entry = *found;
    unlink(entry);
    make_newest(entry);
    return &entries_[entry].result;
}

void CRecentResultCache::put(std::string_view key, std::string_view result) {
    const auto found = lower_bound(key);
    if (found != index_.end() && entries_[*found].key == key) {
        entries_[*found].result = result;
        unlink(*found);
        make_newest(*found);
        return;
    }
    const std::uint32_t entry = oldest_;
    ENTRY& e = entries_[entry];
    // Must come before the key changes, because the index is searched through the keys in the
    // slots.
    if (e.indexed) index_.erase(std::find(lower_bound(e.key), index_.end(), entry));
    e.key = key;
    e.result = result;
    e.indexed = true;
    index_.insert(lower_bound(key), entry);
    unlink(entry);
    make_newest(entry);
}

}  // namespace qelt

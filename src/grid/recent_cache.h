#pragma once
// Values kept by a text key, a bounded number of them: once full, the least recently used goes,
// one at a time (letting a thousand go at once, each freeing its glyphs, took a quarter of a
// frame). Lookups take a view of the key and copy nothing.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace qelt::grid {

template <typename CHAR, typename VALUE>
class CRecentCache {
public:
    using KEY = std::basic_string<CHAR>;
    using KEY_VIEW = std::basic_string_view<CHAR>;

    explicit CRecentCache(std::size_t limit) : limit_(limit) {}
    CRecentCache(const CRecentCache&) = delete;
    CRecentCache& operator=(const CRecentCache&) = delete;

    // The value kept for the key, now the most recently used; null when none is kept.
    VALUE* find(KEY_VIEW key) {
        const auto found = by_key_.find(key);
        if (found == by_key_.end())
            return nullptr;
        recent_.splice(recent_.end(), recent_, found->second);
        return &found->second->second;
    }

    // Keeps the value for a key that has none, letting the least recently used go when full.
    VALUE& insert(KEY_VIEW key, VALUE value) {
        if (recent_.size() >= limit_ && !recent_.empty()) {
            by_key_.erase(recent_.front().first);
            recent_.pop_front();
        }
        recent_.emplace_back(KEY(key), std::move(value));
        by_key_.emplace(recent_.back().first, std::prev(recent_.end()));
        return recent_.back().second;
    }

    void clear() {
        by_key_.clear();
        recent_.clear();
    }
    std::size_t size() const { return recent_.size(); }
    std::size_t limit() const { return limit_; }

private:
    using ENTRY = std::pair<KEY, VALUE>;
    using ENTRIES = std::list<ENTRY>;

    std::size_t limit_;
    ENTRIES recent_;  // least recently used first
    std::unordered_map<KEY_VIEW, typename ENTRIES::iterator> by_key_;  // keys view into recent_
};

}  // namespace qelt::grid

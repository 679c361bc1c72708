#pragma once
// A fixed block of (key, result) pairs that answers repeated requests: found by binary search
// over an index sorted by key, the least recently used pair replaced first, no allocation of new
// pairs once built. Not locked: its owner guards it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CRecentResultCache {
public:
    explicit CRecentResultCache(std::size_t capacity);

    // The result of exactly this key (bytes compared), which becomes the most recently used.
    const std::string* find(std::string_view key);
    // Replaces the key's result, or the least recently used pair when the key is new.
    void put(std::string_view key, std::string_view result);
    // Forgets every pair.
    void reset();

private:
    static constexpr std::uint32_t none = UINT32_MAX;

    struct ENTRY {
        std::string key;
        std::string result;
        std::uint32_t older = none;  // toward the least recently used
        std::uint32_t newer = none;
        bool indexed = false;
    };

    // Position in the sorted index of the first entry whose key is not less than `key`.
    std::vector<std::uint32_t>::iterator lower_bound(std::string_view key);
    void unlink(std::uint32_t entry);
    void make_newest(std::uint32_t entry);

    std::vector<ENTRY> entries_;
    std::vector<std::uint32_t> index_;  // the filled entries, sorted by key
    std::uint32_t oldest_ = none;
    std::uint32_t newest_ = none;
};

}  // namespace qelt

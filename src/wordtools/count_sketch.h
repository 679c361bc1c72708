#pragma once
// Counts of many keys in little memory, never below the true count: two saturating byte counters
// per key in a shared array. Screens out the keys met too rarely before they are counted exactly,
// which keeps the exact table to the few keys that may pass.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt {

class CCountSketch {
public:
    // About two counters for each of `keys` added keys, at least two cache lines and at most 32 MB.
    explicit CCountSketch(std::size_t keys)
        : counters_(std::bit_ceil(std::clamp<std::size_t>(2 * keys, 2 * kLine, std::size_t{1} << 25)), 0),
          shift_(64 - static_cast<unsigned>(std::countr_zero(counters_.size() / kLine))) {}

    void add(std::uint64_t key) {
        std::uint8_t* line = line_of(key);
        const std::uint64_t places = mix(key);
        bump(line[places >> 58]);
        bump(line[(places >> 52) & (kLine - 1)]);
    }

    // False only when the key was added at most `count` times.
    bool may_exceed(std::uint64_t key, std::uint64_t count) const {
        const std::uint8_t* line = line_of(key);
        const std::uint64_t places = mix(key);
        const std::uint8_t least = std::min(line[places >> 58], line[(places >> 52) & (kLine - 1)]);
        return least == kFull || least > count;
    }

    // Asks for the key's counters ahead of use: a large sketch misses the cache on every key.
    void prefetch(std::uint64_t key) const { __builtin_prefetch(line_of(key)); }

private:
    // Both counters of a key lie in one cache line.
    static constexpr std::size_t kLine = 64;
    static constexpr std::uint8_t kFull = 0xFF;

    std::uint8_t* line_of(std::uint64_t key) const {
        return const_cast<std::uint8_t*>(counters_.data()) + kLine * ((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    static std::uint64_t mix(std::uint64_t key) { return (key ^ (key >> 31)) * 0xD6E8FEB86659FD93ull; }
    static void bump(std::uint8_t& counter) {
        if (counter != kFull) ++counter;
    }

    std::vector<std::uint8_t> counters_;
    unsigned shift_;
};

}  // namespace qelt

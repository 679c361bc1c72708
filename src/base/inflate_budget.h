#pragma once
// What reading one packed file may unpack: an Office package's entries, a StarDict archive (its
// bzip2 stream, the member copies and the inflated dictionary text), a member of a model package.
// So many times the packed size, but at least a floor (small files are never refused) and never
// more than a cap; a file crafted to unpack to gigabytes is refused before it costs the memory.

#include <atomic>
#include <cstdint>

namespace qelt {

struct INFLATE_LIMITS {
    std::uint64_t ratio = 0;  // unpacked bytes per packed byte
    std::uint64_t floor = 0;
    std::uint64_t cap = 0;
};

// The bytes a file of `packed_size` bytes may unpack to under these limits.
std::uint64_t inflate_budget(std::uint64_t packed_size, const INFLATE_LIMITS& limits);

// The budget of one file while it is read, drawn on by every stream of it, from several threads
// at once if need be.
class CInflateBudget {
public:
    CInflateBudget() = default;
    CInflateBudget(std::uint64_t packed_size, const INFLATE_LIMITS& limits);
    CInflateBudget(const CInflateBudget&) = delete;
    CInflateBudget& operator=(const CInflateBudget&) = delete;

    // Starts over with the whole budget of a file of that size.
    void reset(std::uint64_t packed_size, const INFLATE_LIMITS& limits);
    // Takes the bytes from what is left; false, taking nothing, when they do not fit, and the
    // budget counts as overrun from then on.
    bool take(std::uint64_t bytes);
    // What may still be taken.
    std::uint64_t left() const;
    // A take was refused: the file unpacks to more than it may.
    bool overrun() const { return overrun_.load(); }

private:
    std::uint64_t total_ = 0;
    std::atomic<std::uint64_t> used_{0};
    std::atomic<bool> overrun_{false};
};

}  // namespace qelt

#pragma once
// How much resident memory a piece of a test took at its peak, from the kernel's high-water mark
// of this process (reset at the start, so earlier tests do not count).

#include <cstdint>

namespace qelt::testing {

class CPeakMemory {
public:
    // Resets the high-water mark to what is resident now.
    CPeakMemory();
    // Bytes by which the peak since construction passed what was resident then.
    std::uint64_t growth() const;

private:
    std::uint64_t start_ = 0;
};

}  // namespace qelt::testing

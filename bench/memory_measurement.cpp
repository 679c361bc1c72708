/*
 * Reads Linux's /proc figures for this process, in bytes, or 0 if the field is missing.
 */
#include "memory_measurement.h"

#include <fstream>
#include <malloc.h>
#include <string>
#include <string_view>

namespace qelt::bench {

namespace {

// After the field name, stoull skips the padding and stops before "kB".
std::size_t status_bytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stoull(line.substr(field.size())) * 1024;
    return 0;
}

}  // namespace

std::size_t peak_resident_bytes() { return status_bytes("VmHWM:"); }

std::size_t resident_bytes() { return status_bytes("VmRSS:"); }

std::size_t start_memory_measurement() {
    malloc_trim(0);
    // Writing 5 resets VmHWM to the current resident size, so the trim must come first.
    std::ofstream("/proc/self/clear_refs") << "5";
    return resident_bytes();
}

}  // namespace qelt::bench

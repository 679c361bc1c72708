#include "testing/peak_memory.h"

#include <fstream>
#include <string>

namespace qelt::testing {
namespace {

// A "Vm…:  123 kB" line of /proc/self/status, in bytes.
std::uint64_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

}  // namespace

CPeakMemory::CPeakMemory() {
    // "5" resets the peak resident size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = status_bytes("VmRSS");
}

std::uint64_t CPeakMemory::growth() const {
    const std::uint64_t peak = status_bytes("VmHWM");
    return peak > start_ ? peak - start_ : 0;
}

}  // namespace qelt::testing

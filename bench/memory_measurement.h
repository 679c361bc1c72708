#pragma once
// Resident memory of the benchmark process, for runs that report what they take besides their time.

#include <cstddef>

namespace qelt::bench {

// Peak resident memory in bytes since the last reset, from /proc/self/status.
std::size_t peak_resident_bytes();
std::size_t resident_bytes();

// The memory in use before a run, with the peak starting again from it. Free heap that malloc keeps
// is handed back first: a run reusing it would otherwise hide what it really takes.
std::size_t start_memory_measurement();

}  // namespace qelt::bench

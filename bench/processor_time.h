#pragma once
// Processor time of the calling thread and of the whole process. On a machine that others share,
// waiting for a processor stretches the wall time of a step but not the processor time it used.

#include <chrono>
#include <ctime>

namespace qelt::bench {

inline std::chrono::nanoseconds processor_time(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time the calling thread has used.
inline std::chrono::nanoseconds thread_cpu_time() { return processor_time(CLOCK_THREAD_CPUTIME_ID); }

// The processor time every thread of the process has used.
inline std::chrono::nanoseconds process_cpu_time() { return processor_time(CLOCK_PROCESS_CPUTIME_ID); }

inline double thread_cpu_ms() {
    return std::chrono::duration<double, std::milli>(thread_cpu_time()).count();
}

}  // namespace qelt::bench

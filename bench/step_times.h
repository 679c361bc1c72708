#pragma once
// The times of a window benchmark's steps: each step timed on its own, reported as the median
// and the worst in milliseconds, with the peak resident memory. Beside the wall clock, the
// processor time of the calling thread and of the whole process: on a machine that others share,
// waiting for a processor stretches the wall time of a step but not the processor time it used.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "memory_measurement.h"

namespace qelt::bench {

using step_clock = std::chrono::steady_clock;

inline double elapsed_ms(step_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(step_clock::now() - start).count();
}

inline std::chrono::nanoseconds processor_time(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time the calling thread has used.
inline std::chrono::nanoseconds thread_cpu_time() { return processor_time(CLOCK_THREAD_CPUTIME_ID); }

// The processor time every thread of the process has used.
inline std::chrono::nanoseconds process_cpu_time() { return processor_time(CLOCK_PROCESS_CPUTIME_ID); }

inline double to_ms(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline void report(benchmark::State& state, std::vector<double> times, std::string_view prefix = "") {
    state.counters["peak_mb"] = static_cast<double>(peak_resident_bytes()) / (1024.0 * 1024.0);
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const std::string name(prefix);
    state.counters[name + "median_ms"] = times[times.size() / 2];
    state.counters[name + "worst_ms"] = times.back();
    state.counters["samples"] = static_cast<double>(times.size());
}

}  // namespace qelt::bench

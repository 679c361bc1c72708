#pragma once
// The times of a window benchmark's steps: each step timed on its own, reported as the median
// and the worst in milliseconds, with the peak resident memory; beside the wall clock, the
// processor time (processor_time.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "memory_measurement.h"
#include "processor_time.h"

namespace qelt::bench {

using step_clock = std::chrono::steady_clock;

inline double elapsed_ms(step_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(step_clock::now() - start).count();
}

inline double to_ms(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The median and the worst of the values, named with the prefix and their unit (milliseconds
// unless told).
inline void report(benchmark::State& state, std::vector<double> times, std::string_view prefix = "",
                   std::string_view unit = "ms") {
    state.counters["peak_mb"] = static_cast<double>(peak_resident_bytes()) / (1024.0 * 1024.0);
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const std::string name(prefix);
    const std::string suffix = "_" + std::string(unit);
    state.counters[name + "median" + suffix] = times[times.size() / 2];
    state.counters[name + "worst" + suffix] = times.back();
    state.counters["samples"] = static_cast<double>(times.size());
}

// The wall time of each step and the window thread's processor time in it: on a machine that
// others share, a step's wall time also holds its waits for a processor, which the processor time
// leaves out.
struct STEP_TIMES {
    std::vector<double> wall;
    std::vector<double> processor;

    template <typename STEP>
    void time(STEP&& step) {
        const auto start = step_clock::now();
        const auto processor_start = thread_cpu_time();
        step();
        processor.push_back(to_ms(thread_cpu_time() - processor_start));
        wall.push_back(elapsed_ms(start));
    }
    // The last step does not count.
    void drop_last() {
        wall.pop_back();
        processor.pop_back();
    }
    void report(benchmark::State& state, const std::string& prefix = "") const {
        bench::report(state, wall, prefix);
        bench::report(state, processor, prefix + "cpu_");
    }
};

}  // namespace qelt::bench

#pragma once
// Timing of the window benchmarks: milliseconds since a start, the median and worst of a run's
// times with its longest window handler as counters, and letting the window thread settle.

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qelt::bench {

using clock_type = std::chrono::steady_clock;

inline double elapsed_ms(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

inline void report(benchmark::State& state, std::vector<double> times, std::chrono::nanoseconds longest_handler) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["longest_handler_ms"] = std::chrono::duration<double, std::milli>(longest_handler).count();
}

// Lets queued events, timers and paints run.
inline void settle() {
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

}  // namespace qelt::bench

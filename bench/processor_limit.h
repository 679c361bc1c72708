#pragma once
// Runs a benchmark on fewer processors: work that sizes itself by the processors its thread may
// run on then takes that many threads.

#include <sched.h>

#include <cstddef>

namespace qelt::bench {

// Narrows the calling thread to the first `count` of its processors while the object lives.
class CProcessorLimit {
public:
    explicit CProcessorLimit(std::size_t count) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        std::size_t taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (!CPU_ISSET(cpu, &saved_)) continue;
            CPU_SET(cpu, &narrowed);
            ++taken;
        }
        sched_setaffinity(0, sizeof narrowed, &narrowed);
    }
    ~CProcessorLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
    CProcessorLimit(const CProcessorLimit&) = delete;
    CProcessorLimit& operator=(const CProcessorLimit&) = delete;

private:
    cpu_set_t saved_;
};

}  // namespace qelt::bench

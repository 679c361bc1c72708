#pragma once
// Holds every worker of the process-wide pool until the test lets them go, so a test sees work
// handed to a worker still waiting for one, without depending on the scheduler.

#include <cstddef>
#include <future>
#include <latch>
#include <vector>

#include "base/worker_pool.h"
#include "testing/gate.h"

namespace qelt::testing {

class CHeldWorkers {
public:
    // Returns once every worker is held.
    CHeldWorkers() {
        CWorkerPool& pool = CWorkerPool::shared();
        std::latch all_held(static_cast<std::ptrdiff_t>(pool.thread_count()));
        for (std::size_t i = 0; i < pool.thread_count(); ++i) {
            held_.push_back(pool.submit([this, &all_held] {
                all_held.count_down();
                gate_.wait();
            }));
        }
        all_held.wait();
    }
    CHeldWorkers(const CHeldWorkers&) = delete;
    CHeldWorkers& operator=(const CHeldWorkers&) = delete;
    ~CHeldWorkers() { release(); }

    // Lets the workers go and returns once each has left the gate.
    void release() {
        gate_.open();
        for (std::future<void>& held : held_) held.get();
        held_.clear();
    }

private:
    CGate gate_;
    std::vector<std::future<void>> held_;
};

}  // namespace qelt::testing

/*
 * Reads the source through an atomic pointer, so it can be swapped while other threads ask for it;
 * null stands for the steady clock.
 */
#include "base/tick_source.h"

#include <chrono>

namespace qelt {

namespace {

const CSteadyTickSource steady_ticks;
std::atomic<const ITickSource*> installed_source{nullptr};

}  // namespace

TICK CSteadyTickSource::now() const {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits: 4294967296 ms reads as 0.
    return static_cast<TICK>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

const ITickSource& tick_source() {
    const ITickSource* source = installed_source.load();
    return source ? *source : steady_ticks;
}

void set_tick_source(const ITickSource* source) {
    installed_source.store(source);
}

}  // namespace qelt

#pragma once
// Raising a shared value to a maximum from several threads at once.

#include <atomic>

namespace qelt {

// Raises the atomic value to at least `value`, so that concurrent reporters never move it back.
template <typename Value>
void raise_atomic(std::atomic<Value>& target, Value value) {
    Value seen = target.load(std::memory_order_relaxed);
    while (seen < value && !target.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

}  // namespace qelt

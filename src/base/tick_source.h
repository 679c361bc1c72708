#pragma once
// A millisecond tick count that wraps after about 49.7 days, and a way for tests to drive it.
// Time limits take the difference of two ticks as an unsigned 32-bit value, so the wrap does not
// disturb them.

#include <atomic>
#include <cstdint>

namespace qelt {

using TICK = std::uint32_t;

class ITickSource {
public:
    virtual ~ITickSource() = default;
    virtual TICK now() const = 0;
};

// Milliseconds of the monotonic clock.
class CSteadyTickSource final : public ITickSource {
public:
    TICK now() const override;
};

// A clock that moves only when told to; safe to read and move from several threads.
class CManualTickSource final : public ITickSource {
public:
    explicit CManualTickSource(TICK start = 0) : now_(start) {}
    TICK now() const override { return now_.load(); }
    void set(TICK value) { now_.store(value); }
    void advance(TICK milliseconds) { now_.fetch_add(milliseconds); }

private:
    std::atomic<TICK> now_;
};

// The milliseconds from `since` to `now`, right across a wrap of the count.
inline TICK ticks_between(TICK since, TICK now) { return static_cast<TICK>(now - since); }

// The process's tick source: the steady clock unless a test installed another one.
const ITickSource& tick_source();
// Installs a source for the process (null restores the steady clock); the caller keeps it alive.
void set_tick_source(const ITickSource* source);

}  // namespace qelt

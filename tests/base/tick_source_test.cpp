/*
 * Checks tick differences and swapping the clock for a manual source and back. Ticks are 32-bit
 * unsigned and start again at 0 after 0xFFFFFFFF.
 */
#include "base/tick_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qelt {
namespace {

TEST(TickSource, DifferencesHoldAcrossTheWrap) {
    EXPECT_EQ(ticks_between(100, 350), 250u);
    // 0x100 ticks up to the wrap and 0x100 after it make 0x200.
    EXPECT_EQ(ticks_between(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(ticks_between(5, 5), 0u);
}

TEST(TickSource, InstalledSourceReplacesTheClockUntilRemoved) {
    CManualTickSource manual(0xFFFFFFF0u);
    set_tick_source(&manual);
    EXPECT_EQ(tick_source().now(), 0xFFFFFFF0u);
    manual.advance(0x20);
    EXPECT_EQ(tick_source().now(), 0x10u);
    // manual is a local object, so it has to be uninstalled before the test ends.
    set_tick_source(nullptr);

    const TICK before = tick_source().now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(ticks_between(before, tick_source().now()), 15u);
}

}  // namespace
}  // namespace qelt

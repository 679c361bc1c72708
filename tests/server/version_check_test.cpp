/*
 * Checks the day arithmetic and the weekly limit on looking for a new version. Days are Julian day
 * numbers throughout, so the gate can subtract the stored day of the last check from today's. The
 * gate test passes in both the day and the fetch, which keeps it independent of the clock and the
 * network.
 */
#include "server/version_check.h"

#include "base/registry_blob.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <ctime>

namespace qelt::server {
namespace {

TEST(VersionCheckTest, JulianDayNumbers) {
    struct Case {
        int year, month, day;
        std::int32_t number;
    };
    // The numbers run on without a gap where the calendar has one: 4 October 1582 is 2299160 and
    // 15 October is 2299161. The same holds from year -1 to year 1, as there is no year 0.
    const Case cases[] = {
        {1582, 10, 15, 2299161},  // first Gregorian day
        {1582, 10, 4, 2299160},   // the Julian day before it
        {1582, 10, 16, 2299162},
        {1582, 10, 3, 2299159},
        {2000, 1, 1, 2451545},
        {1970, 1, 1, 2440588},
        {2024, 2, 29, 2460370},
        {1000, 1, 1, 2086308},
        {1, 1, 1, 1721424},
        {-1, 12, 31, 1721423},  // the year before year 1
        {-4713, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(julian_day_number(c.year, c.month, c.day), c.number);
    }
}

TEST(VersionCheckTest, TodayIsTheLocalDate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto expected = julian_day_number(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::uint32_t today = today_day_number();
    // Midnight may pass between the two clock readings, so the following day is accepted too.
    EXPECT_TRUE(today == static_cast<std::uint32_t>(expected) || today == static_cast<std::uint32_t>(expected) + 1);
}

TEST(VersionCheckTest, WeeklyGate) {
    constexpr std::uint32_t today = 2461391;
    struct Case {
        const char* name;
        std::optional<std::uint32_t> last_check;
        std::optional<std::uint32_t> latest;  // what the fetch gives
        bool fetched;
        bool notice;
    };
    const Case cases[] = {
        {"never checked", std::nullopt, 0x20250601, true, true},
        {"same day", today, 0x20250601, false, false},
        {"six days later", today - 6, 0x20250601, false, false},
        {"seven days later", today - 7, 0x20250601, true, true},
        {"clock set back", today + 3, 0x20250601, true, true},
        {"latest is this version", std::nullopt, program_version, true, false},
        {"latest is older", std::nullopt, 0x20240101, true, false},
        {"fetch failed", std::nullopt, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelt::testing::TestHome home;
        if (c.last_check) {
            ASSERT_TRUE(write_last_check_day(*c.last_check));
        }
        bool fetched = false;
        const bool notice = check_for_new_version(today, [&] {
            fetched = true;
            return c.latest;
        });
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(notice, c.notice);
        // The day is stored even when the fetch fails, so the next try waits a week as well.
        // Reading last_check is sound here because the cases without one all expect a fetch.
        EXPECT_EQ(read_last_check_day(), c.fetched ? today : *c.last_check);
    }
}

}  // namespace
}  // namespace qelt::server

/*
 * Turns the local date into a consecutive day number and compares it with the stored one, so that
 * the latest version is fetched only when seven days have passed.
 */
#include "server/version_check.h"

#include "base/registry_blob.h"

#include <cmath>
#include <ctime>

namespace qelt::server {

namespace {

constexpr std::uint32_t days_between_checks = 7;
// d + 31 * (m + 12 * y) of 15 October 1582, the first day of the Gregorian calendar.
constexpr int gregorian_start = 15 + 31 * (10 + 12 * 1582);

}  // namespace

std::int32_t julian_day_number(int year, int month, int day) {
    int jy = year < 0 ? year + 1 : year;
    int jm = month + 1;
    // January and February count as the last months of the year before, so a leap day ends the
    // counted year.
    if (month <= 2) {
        jy -= 1;
        jm = month + 13;
    }
    auto jd = static_cast<std::int32_t>(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995.0);
    // 15 October 1582 gives 2299171 before this step and 2299161 after it; 4 October gives
    // 2299160, the day before.
    if (day + 31 * (month + 12 * year) >= gregorian_start) {
        const auto ja = static_cast<std::int32_t>(0.01 * jy);
        jd += 2 - ja + static_cast<std::int32_t>(0.25 * ja);
    }
    return jd;
}

std::uint32_t today_day_number() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::uint32_t>(julian_day_number(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

bool check_for_new_version(std::uint32_t today, const std::function<std::optional<std::uint32_t>()>& fetch_latest) {
    // The unsigned difference wraps for a stored day in the future: 99 - 100 is far above 7, so
    // the check runs.
    if (today - read_last_check_day() < days_between_checks) return false;
    const std::optional<std::uint32_t> latest = fetch_latest();
    write_last_check_day(today);
    return latest && *latest > program_version;
}

}  // namespace qelt::server

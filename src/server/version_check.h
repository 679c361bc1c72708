#pragma once
// The weekly look for a newer program version. The check itself has no window: it says whether a
// newer version exists, and the application shell shows new_version_message.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace qelt::server {

// The program's own version; a published version is newer when its number is greater.
inline constexpr std::uint32_t program_version = 0x20250502;
inline constexpr std::string_view new_version_message = "发现新版本软件，请到网站下载最新版本升级。";
inline constexpr std::string_view new_version_caption = "OrvaneCAT";

// The Julian day number of a date: Julian calendar before 15 October 1582, Gregorian from then.
std::int32_t julian_day_number(int year, int month, int day);
// Today's day number in the local calendar.
std::uint32_t today_day_number();

// At most once in 7 days (by "LastCheck"; a day before the stored one counts as a new week):
// fetches the latest version through `fetch_latest`, stores today as the last check whether or
// not that worked, and says whether the latest version is newer than this program.
bool check_for_new_version(std::uint32_t today, const std::function<std::optional<std::uint32_t>()>& fetch_latest);

}  // namespace qelt::server

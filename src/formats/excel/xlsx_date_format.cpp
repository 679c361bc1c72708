// Date, time and duration sections of number-format codes.

#include "formats/excel/xlsx_number_format.h"

#include "formats/excel/xlsx_format_tokens.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace qelt {

namespace {

using namespace format_tokens;

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr std::int32_t kEpochJulianDay = 2415021;  // 1 January 1900

// The width is a minimum: 5 in two places gives 05, while 2024 in two places stays 2024.
void append_padded(std::string& out, std::int64_t value, std::size_t width) {
    const std::string digits = std::to_string(value);
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out += digits;
}

// ".000": the fraction of a second to as many digits as the token has zeros, cut, not rounded.
bool is_second_fraction(std::string_view token) { return token.size() > 1 && token.starts_with(".0"); }

void append_second_fraction(std::string& out, double seconds, std::size_t digits) {
    // Taking off the floor leaves a fraction below 1, so each multiplication by ten yields one
    // digit from 0 to 9.
    double fraction = seconds - std::floor(seconds);
    out += '.';
    for (std::size_t k = 0; k < digits; ++k) {
        fraction *= 10;
        const double digit = std::floor(fraction);
        out += static_cast<char>('0' + static_cast<int>(digit));
        fraction -= digit;
    }
}

// Tokens that end the search for the hour or second code beside a minute run.
bool is_other_date_code(std::string_view token) { return is_date_code(token) || is_general_word(token); }

// An "m" run means minutes when the nearest code before it is an hour or the nearest after it
// a second ("h:mm", "mm:ss"); otherwise a month ("m/d/yyyy").
bool is_minute_run(const FORMAT_TOKENS& tokens, std::size_t at) {
    // Tokens that are no date code, such as the colon, are passed over in both directions. In
    // "h:mm" the backward search meets the hour; in "mm:ss" it finds nothing and the forward
    // search meets the second.
    for (std::size_t k = at; k-- > 0;) {
        if (starts_with_letter(tokens[k], 'h'))
            return true;
        if (is_other_date_code(tokens[k]))
            break;
    }
    for (std::size_t k = at + 1; k < tokens.size(); ++k) {
        if (starts_with_letter(tokens[k], 's'))
            return true;
        if (is_other_date_code(tokens[k]))
            break;
    }
    return false;
}

// Expects a month from 1 to 12, since it indexes the name table unchecked. March comes out as 3,
// 03, Mar, March or M for runs of one to five letters; longer runs pad the number with zeros.
void append_month(std::string& out, std::int32_t month, std::size_t n) {
    const std::string_view name = kMonthNames[month - 1];
    if (n == 3)
        out += name.substr(0, 3);
    else if (n == 4)
        out += name;
    else if (n == 5)
        out += name[0];
    else
        append_padded(out, month, n);
}

}  // namespace

// Splits a serial into a calendar date by way of its Julian day number. The day comes from the
// whole part of x, while the time of day is later taken from date.serial. Serial 45366 gives j =
// 2460385, alpha = 16, a = 2460398, c = 6740, d = 2461785 and e = 4, hence 15 March 2024.
XLSX_DATE serial_to_date(double x) {
    XLSX_DATE date;
    date.serial = x + 0x1p-52;
    // Serial 0 is Julian day 2415019 (30 December 1899). Every serial the formats show lies after
    // the Gregorian change, so the Julian-calendar branch of the conversion is never needed.
    const std::int32_t j = static_cast<std::int32_t>(std::trunc(x)) + kEpochJulianDay - 2;
    const auto alpha = static_cast<std::int32_t>((j - 1867216 - 0.25) / 36524.25);
    const std::int32_t a = j + 1 + alpha - static_cast<std::int32_t>(0.25 * alpha);
    const auto c = static_cast<std::int32_t>((a - 2438346 - 122.1) / 365.25 + 6680);
    const auto d = static_cast<std::int32_t>(365 * c + 0.25 * c);
    const auto e = static_cast<std::int32_t>((a - d + 1524) / 30.6001);
    date.day = a - static_cast<std::int32_t>(30.6001 * e) - d + 1524;
    // January and February arrive as e = 14 and 15, counted with the year before, so the month is
    // brought back to 1 or 2 and the year raised by one.
    date.month = e - 1 > 12 ? e - 13 : e - 1;
    date.year = date.month > 2 ? c - 4716 : c - 4715;
    date.julian_day = j;
    return date;
}

// Joins a point and the single zeros after it into one token, so ".", "0", "0" becomes ".00", the
// form is_second_fraction looks for. A point without zeros stays as it is.
FORMAT_TOKENS merge_second_fraction_tokens(const FORMAT_TOKENS& tokens) {
    FORMAT_TOKENS merged;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        merged.push_back(tokens[k]);
        if (tokens[k] != ".")
            continue;
        while (k + 1 < tokens.size() && tokens[k + 1] == "0") {
            merged.back() += '0';
            ++k;
        }
    }
    return merged;
}

std::string format_date_time(const XLSX_DATE& date, const FORMAT_TOKENS& tokens) {
    bool twelve_hours = false;
    // The marker may stand after the hour it governs, as in "h:mm AM/PM", so the whole section is
    // searched before anything is written.
    for (const std::string& token : tokens)
        twelve_hours = twelve_hours || is_am_pm(token);
    // The fraction of the day carries the time: 0.4375 is hour 10 and 630 minutes into the day, so
    // minute 30.
    const double frac = date.serial - std::floor(date.serial);
    const auto hour = static_cast<std::int32_t>(frac * 24);
    std::string out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string& token = tokens[k];
        const std::size_t n = token.size();
        const char first = lower(token[0]);
        if (is_am_pm(token)) {
            const bool morning = hour < 12;
            const bool lower_case = token[0] == 'a';
            if (n == 5)
                out += lower_case ? (morning ? "am" : "pm") : (morning ? "AM" : "PM");
            else
                out += lower_case ? (morning ? 'a' : 'p') : (morning ? 'A' : 'P');
        } else if (first == 'y') {
            // One or two letters show the last two digits of the year, three show four, and longer
            // runs pad to their length: 2005 gives 05, 2005 and, for five letters, 02005.
            append_padded(out, n <= 2 ? date.year % 100 : date.year, n <= 2 ? 2 : (n == 3 ? 4 : n));
        } else if (first == 'm') {
            if (is_minute_run(tokens, k))
                append_padded(out, static_cast<std::int64_t>(frac * 1440) % 60, n);
            else
                append_month(out, date.month, n);
        } else if (first == 'd') {
            // Index 0 is Sunday; for 15 March 2024 it is 2460386 % 7 = 5, Friday.
            const std::string_view weekday = kWeekdayNames[(date.julian_day + 1) % 7];
            if (n == 3)
                out += weekday.substr(0, 3);
            else if (n == 4)
                out += weekday;
            else
                append_padded(out, date.day, n);
        } else if (first == 'h') {
            // Hours 0 and 12 both show as 12 on the twelve-hour clock, and 13 shows as 1.
            const std::int32_t shown = twelve_hours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            append_padded(out, shown, n);
        } else if (first == 's') {
            append_padded(out, static_cast<std::int64_t>(frac * 86400) % 60, n);
        } else if (first == 'g') {
            continue;
        } else if (is_second_fraction(token)) {
            append_second_fraction(out, frac * 86400, n - 1);
        } else if (token == ",") {
            out += ',';
            while (k + 1 < tokens.size() && tokens[k + 1] == ",")
                ++k;
        } else {
            render_format_literal(out, token);
        }
    }
    return out;
}

// Treats the serial as a length of time, not a date, so an "m" run here means minutes without a
// look at its neighbours. For 1.5 days the total is 129600 seconds, and "[h]:mm" gives 36:00.
std::string format_elapsed_time(const XLSX_DATE& date, const FORMAT_TOKENS& tokens) {
    bool has_fraction = false;
    for (const std::string& token : tokens)
        has_fraction = has_fraction || is_second_fraction(token);
    // Without a fraction of a second the seconds are rounded, and a minute reached that way
    // counts in the minutes and hours as well, so 59.6 s shows as 1:00 rather than 0:60.
    const double seconds = date.serial * 86400;
    // With a fraction the seconds are cut, since the digits appended later continue the same
    // second: 59.75 s must give 59 and .75, not 60 and .75.
    const auto total = static_cast<std::int64_t>(has_fraction ? std::floor(seconds) : std::floor(seconds + 0.5));
    std::string out;
    for (const std::string& token : tokens) {
        const std::size_t n = token.size();
        const char first = lower(token[0]);
        if (first == 'm') {
            append_padded(out, total / 60 % 60, n);
        } else if (first == 's') {
            append_padded(out, total % 60, n);
        } else if (is_elapsed_bracket(token)) {
            const char unit = lower(token[1]);
            // The brackets do not count towards the width, so "[hh]" pads to two digits.
            append_padded(out, unit == 'h' ? total / 3600 : unit == 'm' ? total / 60 : total, n - 2);
        } else if (is_second_fraction(token)) {
            append_second_fraction(out, seconds, n - 1);
        } else {
            render_format_literal(out, token);
        }
    }
    return out;
}

}  // namespace qelt

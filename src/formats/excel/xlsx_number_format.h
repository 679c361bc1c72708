#pragma once
// Spreadsheet number-format codes: parsing a code into its sections, choosing the section for a
// value, and rendering numbers, dates, times and texts through it. The engine reads nothing but
// the code and the value; month and weekday names are English and serials count in the 1900
// date system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

inline constexpr std::uint32_t FORMAT_GENERAL = 0;
inline constexpr std::uint32_t FORMAT_NUMBER = 1;
inline constexpr std::uint32_t FORMAT_FRACTION = 2;
inline constexpr std::uint32_t FORMAT_SCIENTIFIC = 3;
inline constexpr std::uint32_t FORMAT_DATE_TIME = 4;
inline constexpr std::uint32_t FORMAT_ELAPSED_TIME = 5;
inline constexpr std::uint32_t FORMAT_TEXT = 6;

using FORMAT_TOKENS = std::vector<std::string>;

// Operators: 1 "<", 2 "<=", 3 ">", 4 ">=", 5 "<>", 6 "=".
struct FORMAT_CONDITION {
    std::uint32_t op = 0;
    double value = 0;
};

struct SCIENTIFIC_FORMAT_PART {
    FORMAT_TOKENS integer_tokens;
    FORMAT_TOKENS decimal_tokens;
    FORMAT_TOKENS exponent_tokens;
    bool has_decimal_point = false;
    std::string exponent_token;  // "E+", "E-", "e+" or "e-" as written
};

struct FRACTION_FORMAT_PART {
    FORMAT_TOKENS whole_tokens;
    FORMAT_TOKENS numerator_tokens;
    FORMAT_TOKENS pre_denominator_tokens;
    FORMAT_TOKENS denominator_tokens;
    std::int32_t fixed_denominator = 0;  // 0 when the denominator is made of placeholders
    FORMAT_TOKENS middle_tokens;
    FORMAT_TOKENS suffix_tokens;
};

struct NUMBER_FORMAT_PART {
    bool has_decimal_point = false;
    bool grouping = false;
    double divisor = 1;     // a power of 1000, one per comma after the last placeholder
    double multiplier = 1;  // 100 with a percent sign
    FORMAT_TOKENS integer_tokens;
    FORMAT_TOKENS decimal_tokens;
};

struct NUMBER_FORMAT_SECTION {
    std::uint64_t index = 0;  // position in the code, from 0
    std::uint32_t kind = FORMAT_GENERAL;
    std::optional<std::string> color;  // the colour name as written ("Red")
    FORMAT_CONDITION condition;
    bool has_condition = false;
    SCIENTIFIC_FORMAT_PART scientific;
    FRACTION_FORMAT_PART fraction;
    NUMBER_FORMAT_PART number;
    FORMAT_TOKENS tokens;  // for the general, date, elapsed and text kinds
};

// One parsed code. Parsing stops at the first section that is empty or that no kind fits; a
// code with a character outside the grammar, an unclosed quote or bracket, a forbidden mix of
// General, text and date codes or an unreadable condition number is not valid, and the caller
// shows its cells without a format.
class CXlsxNumberFormat {
public:
    explicit CXlsxNumberFormat(std::string_view format_code);

    std::string code;
    std::vector<NUMBER_FORMAT_SECTION> sections;
    bool valid = true;

    // The section that shows the number, or none (the cell then keeps its stored text).
    const NUMBER_FORMAT_SECTION* select_section(double x) const;
    // The section that shows a text: the fourth when there are four or more, else the first
    // text section; none leaves the text unchanged.
    const NUMBER_FORMAT_SECTION* text_section() const;
};

bool test_format_condition(const FORMAT_CONDITION& condition, double x);

// The number shown through the section; none for a date or time section whose serial lies
// outside the calendar the engine knows (0 to 2958465), which stays unformatted.
std::optional<std::string> format_number_by_section(double x, const NUMBER_FORMAT_SECTION& section);

// A text shown through a token list: the text stands for "@" and the General word.
std::string format_text_by_section(std::string_view text, const FORMAT_TOKENS& tokens);

// The text of a literal token: a comma shows nothing, an escape its character ("_" a space), a
// quoted literal its content, anything else itself.
void render_format_literal(std::string& out, std::string_view token);

// The shortest decimal text that reads back as the same double, plain or with an exponent
// ("1e+20"), whichever is shorter.
std::string shortest_number_text(double x);

// ---- dates and times (serials in the 1900 system) ----

struct XLSX_DATE {
    double serial = 0;  // the value plus 2^-52, from which the time of day is taken
    std::int32_t julian_day = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

inline constexpr double kXlsxLastSerial = 2958465;  // 31 December 9999

// The calendar date of a serial from 0 to kXlsxLastSerial (serial 1 is 31 December 1899 and
// there is no 29 February 1900).
XLSX_DATE serial_to_date(double serial);
std::string format_date_time(const XLSX_DATE& date, const FORMAT_TOKENS& tokens);
std::string format_elapsed_time(const XLSX_DATE& date, const FORMAT_TOKENS& tokens);
// "." followed by "0" tokens becomes one token (".000") for the fractions of a second.
FORMAT_TOKENS merge_second_fraction_tokens(const FORMAT_TOKENS& tokens);

}  // namespace qelt

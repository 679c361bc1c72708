/*
 * Runs tables of number format codes through CXlsxNumberFormat and compares what comes out with
 * the text, colour and structure each code should give. The main table goes through show(), which
 * sends a text to the text section and a number to the section select_section() picks, then
 * formats the value with that section's tokens. The remaining tests skip that route and look at
 * parsed sections, at single conditions and at the conversion of serial numbers to dates.
 * Formatting needs a section, so the tests that index sections directly do so only for codes known
 * to yield at least one.
 */
#include "formats/excel/xlsx_number_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "office/startup_tables.h"

namespace qelt {
namespace {

// What a code shows for a number or a text: the text (none when the value stays unformatted),
// the section's colour, and whether the code is valid.
struct FORMAT_CASE {
    std::string_view code;
    // The alternative held here decides the route in show(): a double goes through
    // select_section(), a string_view through text_section().
    std::variant<double, std::string_view> value;
    // No value and an empty text are different results: "#,###" shows 0 as "", while
    // "[>100]0;[<0]0" has no section for 5 and gives no value.
    std::optional<std::string_view> text;
    std::optional<std::string_view> color = std::nullopt;
    // A code can be invalid and still show something: "0;0 x" is expected to fail validation but
    // to show 5 as "5" from the section before the bad one.
    bool valid = true;
};

struct SHOWN {
    std::optional<std::string> text;
    std::optional<std::string> color;
};

SHOWN show(const CXlsxNumberFormat& format, const std::variant<double, std::string_view>& value) {
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        const NUMBER_FORMAT_SECTION* section = format.text_section();
        // Without a text section the text passes through unchanged and without a colour, as "abc"
        // does under "0.00". Under "0;0;0;0" the fourth section takes the text, and as it has no @
        // the result is empty.
        if (section == nullptr)
            return {std::string(*text), std::nullopt};
        return {format_text_by_section(*text, section->tokens), section->color};
    }
    // The choice depends on sign and conditions. Under "0;(0)" the value -2 lands in the second
    // section and shows as "(2)", its minus sign dropped, while the single section of "#,##0.00"
    // keeps the sign and gives "-5.00". Under "[<=100]0;0" the value 150 fails the condition and
    // falls to the second section.
    const NUMBER_FORMAT_SECTION* section = format.select_section(std::get<double>(value));
    if (section == nullptr)
        return {};
    // The text can still be missing here although a section was found: "m/d/yyyy" accepts -1 as a
    // choice of section but has no date for it. The colour is taken from the section either way.
    return {format_number_by_section(std::get<double>(value), *section), section->color};
}

const std::string six_spaces(6, ' ');
// Has to be defined above kCases, since a row there keeps a string_view into this string, and
// objects in one source file are initialised in the order they are defined.
const std::string three_six_spaces = "3" + six_spaces;

// Several rows pin down rounding. Ties go to the even digit: 2.5 shows "2", 3.5 shows "4", and
// 0.125 as "0%" is 12.5, so "12%". Clock times cut off what they don't show, so 59.6 seconds under
// "mm:ss" is "00:59", but elapsed times round, so "[mm]:ss" gives "01:00". With "##0.0E+0" the
// exponent stays a multiple of three, as in 12345 to "12.3E+3". Serial 60 is 2/28/1900 and 61 is
// 3/1/1900, so there is no 29 February 1900.
const FORMAT_CASE kCases[] = {
    // fixed notation, grouping and scaling
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", -5.0, "-5.00"},
    {"#,##0,", 1234567.0, "1,235"},
    {"0.0,,", 1234567.0, "1.2"},
    {"#,##0", 0.0, "0"},
    {"#,###", 0.0, ""},
    {"0", -0.2, "-0"},
    {"0", 2.5, "2"},
    {"0", 3.5, "4"},
    {"000.0", 5.25, "005.2"},
    {"#.##", 0.5, ".5"},
    {"#.##", 1.0, "1."},
    {".00", 0.5, ".50"},
    {".00", 1.5, "1.50"},
    {"??.??", 1.5, " 1.5 "},
    {"0%", 0.125, "12%"},
    {"0.0%", 0.125, "12.5%"},
    {"0.00%", 0.5, "50.00%"},
    {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
    {"\\$0", 5.0, "$5"},
    {"0\\", 5.0, "5\\"},
    {"0_)", 5.0, "5 "},
    {"*-0", 5.0, "-5"},
    {"0\" kg\"", 5.0, "5 kg"},
    {"[$\xE2\x82\xAC-407]#,##0.00", 1234.5, "\xE2\x82\xAC" "1,234.50"},
    {"[$-409]0.0", 2.0, "2.0"},
    {"\xC2\xA3" "0", 7.0, "\xC2\xA3" "7"},
    // sections and conditions
    {"$#,##0_);($#,##0)", -1234.0, "($1,234)"},
    {"$#,##0_);($#,##0)", 1234.0, "$1,234 "},
    {"$#,##0_);[Red]($#,##0)", -1234.0, "($1,234)", "Red"},
    {"[Red][<=100]0;0", 50.0, "50", "Red"},
    {"[<=100]0;0", 150.0, "150"},
    {"[<=100][Red]0;0", 150.0, "150", "Red"},
    {"[>=100]0;[<0]\"neg\"0;0.0", -3.0, "neg3"},
    {"[>=100]0;[<0]0;0.0", 5.0, "5.0"},
    {"[>100]0;[<0]0", 5.0, std::nullopt},
    {"0;-0;\"zero\"", 0.0, "zero"},
    {"0;(0)", -2.0, "(2)"},
    {"0;0;0", -2.0, "2"},
    {"[<>1]0;\"one\"", 1.0, "one"},
    {"[=1e+2]\"hundred\";0", 100.0, "hundred"},
    {"[BLUE]0", 1.0, "1", "BLUE"},
    {"[Color 10]0", 1.0, "1"},
    {"0;;@", 5.0, "5"},
    // scientific
    {"0.00E+00", 12345.0, "1.23E+04"},
    {"0.00E+00", 0.00012345, "1.23E-04"},
    {"##0.0E+0", 0.5, "500.0E-3"},
    {"##0.0E+0", 12345.0, "12.3E+3"},
    {"0.00E-00", 12345.0, "1.23E04"},
    {"0.00e+00", -12345.0, "-1.23e+04"},
    {"0.00E+00", 0.0, "0.00E+00"},
    {"0.00E+00", 5e-324, "4.94E-324"},
    {"0.00E+00", 1.7976931348623157e308, "1.80E+308"},
    {".0E+0", 250.0, "2.5E+2"},
    // fractions
    {"# ?/?", 1.5, "1 1/2"},
    {"# ?/?", -1.5, "-1 1/2"},
    {"# ?/?", 0.25, " 1/4"},
    {"# ?\?/?\?", 3.0, three_six_spaces},
    {"# ?\?/?\?", 3.14159, "3  1/7 "},
    {"?/4", 1.99, "8/4"},
    {"# ?/4", 1.5, "1 2/4"},
    {"?/??", 0.5, "1/2 "},
    {"0/0", 0.333, "1/3"},
    {"# 0/0", 2.0, "2 0/1"},
    {"# ?/? \"in\"", 2.5, "2 1/2 in"},
    {"# ?/?", 3e10, "30000000000    "},
    // text and General
    {"@ \"kg\"", std::string_view("5"), "5 kg"},
    {"0;0;0;@", std::string_view("abc"), "abc"},
    {"0;0;0;0", std::string_view("abc"), ""},
    {"0.00", std::string_view("abc"), "abc"},
    {"\"Total: \"@;[Red]0", std::string_view("x"), "Total: x"},
    {"General\" m\"", 0.1, "0.1 m"},
    {"General\" m\"", 1e20, "1e+20 m"},
    {"general", -2.5, "-2.5"},
    // dates and times
    {"m/d/yyyy", 1.0, "12/31/1899"},
    {"m/d/yyyy", 60.0, "2/28/1900"},
    {"m/d/yyyy", 61.0, "3/1/1900"},
    {"m/d/yyyy", 45292.0, "1/1/2024"},
    {"yyyy-mm-dd", 0.0, "1899-12-30"},
    {"d-mmm-yy", 45292.0, "1-Jan-24"},
    {"dddd, mmmm d", 45292.0, "Monday, January 1"},
    {"mmmmm", 45292.0, "J"},
    {"ddd yyy", 45293.0, "Tue 2024"},
    {"m/d/yyyy", 2958465.0, "12/31/9999"},
    {"m/d/yyyy", 2958466.0, std::nullopt},
    {"m/d/yyyy", -1.0, std::nullopt},
    {"h:mm AM/PM", 0.5, "12:00 PM"},
    {"h:mm AM/PM", 0.0, "12:00 AM"},
    {"h:mm AM/PM", 0.75, "6:00 PM"},
    {"h:mm am/pm", 0.75, "6:00 pm"},
    {"h:mm a/p", 0.25, "6:00 a"},
    {"h:mm:ss", 0.75, "18:00:00"},
    {"h:mm:ss", 0.999999, "23:59:59"},
    {"hh:mm:ss.00", 0.5000072338, "12:00:00.62"},
    {"m/d/yy h:mm", 45292.75, "1/1/24 18:00"},
    {"[h]:mm:ss", 1.0625, "25:30:00"},
    {"[mm]:ss", 0.5, "720:00"},
    {"[ss]", 0.01, "864"},
    {"mmss.0", 0.0000072338, "0000.6"},
    {"mm:ss", 59.6 / 86400, "00:59"},
    {"[mm]:ss", 59.6 / 86400, "01:00"},
    {"[h]:mm:ss", 3599.5 / 86400, "1:00:00"},
    {"yyyy\"年\"m\"月\"d\"日\"", 45292.0, "2024年1月1日"},
    // codes that are not valid, wholly or from some section on
    {"yyyy年m月d日", 45292.0, std::nullopt, std::nullopt, false},
    {"[$-404]e/m/d", 45292.0, std::nullopt, std::nullopt, false},
    {"0\"kg", 5.0, std::nullopt, std::nullopt, false},
    {"[Red0", 5.0, std::nullopt, std::nullopt, false},
    {"0 x", 5.0, std::nullopt, std::nullopt, false},
    {"[<]0", 5.0, std::nullopt, std::nullopt, false},
    {"[<-]0", 5.0, std::nullopt, std::nullopt, false},
    {"[<.]0", 5.0, std::nullopt, std::nullopt, false},
    {"[<1e+999]0", 5.0, std::nullopt, std::nullopt, false},
    {"0/99999999999", 5.0, std::nullopt, std::nullopt, false},
    {"General @", 5.0, std::nullopt, std::nullopt, false},
    {"yyyy @", 5.0, std::nullopt, std::nullopt, false},
    {"d General", 5.0, std::nullopt, std::nullopt, false},
    {"0;0 x", 5.0, "5", std::nullopt, false},
    {"", 5.0, std::nullopt},
    {";0", 5.0, std::nullopt},
    {"0:0", 5.0, std::nullopt},
    {"[<1e+]0", 5.0, "5"},
};

TEST(XlsxNumberFormatTest, CodesShowValuesAsTheSpreadsheetDoes) {
    for (const FORMAT_CASE& c : kCases) {
        SCOPED_TRACE(std::string(c.code));
        const CXlsxNumberFormat format(c.code);
        EXPECT_EQ(format.valid, c.valid);
        // Invalid rows that expect no text end here, because nothing is promised about their
        // remaining sections. An invalid row with a text, such as "0;0 x", goes on to be
        // formatted.
        if (!c.valid && !c.text)
            continue;
        const SHOWN shown = show(format, c.value);
        // The expected string_view is turned into an optional string so that both sides have one
        // type and a missing text compares unequal to an empty one.
        EXPECT_EQ(shown.text, c.text ? std::optional<std::string>(*c.text) : std::nullopt);
        EXPECT_EQ(shown.color, c.color ? std::optional<std::string>(*c.color) : std::nullopt);
    }
}

// The section list stops at the first section that fits no kind, even if later ones would: "0;;@"
// keeps only its first section because the second is empty, and "0:0" keeps none.
TEST(XlsxNumberFormatTest, SectionsEndAtTheFirstOneNoKindFits) {
    struct Case {
        std::string_view code;
        std::size_t sections;
        // Compared only when the code yields a section, so the 0 in the rows without sections is
        // just a filler.
        std::uint32_t first_kind;
    };
    const Case cases[] = {
        {"0;;@", 1, FORMAT_NUMBER},     {"0;0;0;@", 4, FORMAT_NUMBER}, {"# ?/?", 1, FORMAT_FRACTION},
        {"0.0E+0", 1, FORMAT_SCIENTIFIC}, {"h:mm", 1, FORMAT_DATE_TIME}, {"[h]:mm", 1, FORMAT_ELAPSED_TIME},
        {"General", 1, FORMAT_GENERAL}, {"@", 1, FORMAT_TEXT},         {"\"x\"", 1, FORMAT_TEXT},
        {"[Red]", 0, 0},                {"0:0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code));
        const CXlsxNumberFormat format(c.code);
        // Must be fatal, since sections[0] is read below and a wrong count could mean that there
        // is no such element.
        ASSERT_EQ(format.sections.size(), c.sections);
        if (c.sections > 0) {
            EXPECT_EQ(format.sections[0].kind, c.first_kind);
        }
    }
}

TEST(XlsxNumberFormatTest, PartsKeepTheirTokens) {
    const CXlsxNumberFormat fraction("# ?/?");
    ASSERT_EQ(fraction.sections.size(), 1u);
    // The space before the numerator belongs to the whole part, so a value without a whole part,
    // such as 0.25, can still show as " 1/4" with its place kept.
    EXPECT_EQ(fraction.sections[0].fraction.whole_tokens, (FORMAT_TOKENS{"#", " "}));
    EXPECT_EQ(fraction.sections[0].fraction.numerator_tokens, (FORMAT_TOKENS{"?"}));
    EXPECT_EQ(fraction.sections[0].fraction.denominator_tokens, (FORMAT_TOKENS{"?"}));

    const CXlsxNumberFormat fixed("?/4 \"x\"");
    // A denominator written in digits is kept as a number to divide by: under "?/4" the value 1.99
    // is nearest to 8/4 and shows so, without being reduced.
    EXPECT_EQ(fixed.sections[0].fraction.fixed_denominator, 4);
    // The quoted literal keeps its quotes inside the token.
    EXPECT_EQ(fixed.sections[0].fraction.suffix_tokens, (FORMAT_TOKENS{" ", "\"x\""}));

    // The two commas mean different things: the one between digit places turns on grouping, and
    // the one after the last digit place divides by 1000. With the percent sign's factor of 100, a
    // value of 5000 would be scaled to 500.
    const CXlsxNumberFormat number("#,##0.00,%");
    const NUMBER_FORMAT_PART& part = number.sections[0].number;
    EXPECT_TRUE(part.grouping);
    EXPECT_TRUE(part.has_decimal_point);
    EXPECT_EQ(part.divisor, 1000);
    EXPECT_EQ(part.multiplier, 100);

    const CXlsxNumberFormat seconds("h:mm:ss.000");
    // The fraction of a second is one token, point included, rather than a point followed by three
    // zeros.
    EXPECT_EQ(seconds.sections[0].tokens.back(), ".000");

    const CXlsxNumberFormat condition("[<=-1.5e+2]0");
    EXPECT_TRUE(condition.sections[0].has_condition);
    // Operator 2 is what "<=" parses to, the same numbering that ConditionsCompareAsWritten uses.
    EXPECT_EQ(condition.sections[0].condition.op, 2u);
    // The threshold is read with its sign and exponent: -1.5 times 100 is -150.
    EXPECT_EQ(condition.sections[0].condition.value, -150);
}

// The threshold is 2 in every call, so the rows show each operator at or beside its boundary:
// operator 1 holds for 1 but not for 2, and operator 3 holds for 3 but not for 2. Operator 5 holds
// for NaN because NaN is unequal to every number.
TEST(XlsxNumberFormatTest, ConditionsCompareAsWritten) {
    struct Case {
        std::uint32_t op;
        double x;
        bool holds;
    };
    const Case cases[] = {{1, 1, true},  {1, 2, false}, {2, 2, true}, {3, 3, true}, {3, 2, false},
                          {4, 2, true},  {5, 2, false}, {5, 3, true}, {6, 2, true}, {7, 2, false},
                          {5, std::numeric_limits<double>::quiet_NaN(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(test_format_condition({c.op, 2}, c.x), c.holds);
    }
}

TEST(XlsxNumberFormatTest, BuiltInCodesParseExceptTheTwoWithAnEra) {
    int count = 0;
    for (const NUMBER_FORMAT_ENTRY& entry : builtin_number_formats()) {
        SCOPED_TRACE(entry.id);
        ++count;
        const CXlsxNumberFormat format(entry.format_code);
        // These two ids are expected to be refused by the parser, and the check works both ways:
        // it fails too if one of them starts to parse.
        const bool era = entry.id == 27 || entry.id == 36;
        EXPECT_EQ(format.valid, !era);
        if (!era) {
            EXPECT_FALSE(format.sections.empty());
        }
    }
    // Without the count, an empty or shortened table would pass the loop unnoticed.
    EXPECT_EQ(count, 35);
}

TEST(XlsxNumberFormatTest, TokenizerTakesEscapesWithTheirWholeCharacter) {
    // The escaped character takes three bytes in UTF-8. If the escape took only the first, the
    // other two would be left over as stray tokens.
    const CXlsxNumberFormat format("0\\中");
    ASSERT_TRUE(format.valid);
    std::optional<std::string> text = format_number_by_section(3, format.sections[0]);
    EXPECT_EQ(text, "3中");
    // A cut-off character after an escape ends the code without running past it.
    const CXlsxNumberFormat cut(std::string_view("0\\\xE4\xB8", 4));
    // The four bytes are the zero, the backslash and the first two of the character's three bytes;
    // such a code still counts as valid.
    EXPECT_TRUE(cut.valid);
}

// Both values are given straight to the section, past select_section(), so it is the formatter
// itself that has to refuse them.
TEST(XlsxNumberFormatTest, NumbersNoSectionCanShowStayUnformatted) {
    const CXlsxNumberFormat format("0.00");
    EXPECT_EQ(format_number_by_section(std::numeric_limits<double>::infinity(), format.sections[0]), std::nullopt);
    EXPECT_EQ(format_number_by_section(std::numeric_limits<double>::quiet_NaN(), format.sections[0]), std::nullopt);
}

TEST(XlsxNumberFormatTest, DatesCountFromTheEndOf1899) {
    struct Case {
        double serial;
        std::int32_t year, month, day, weekday;
    };
    // Serial 0 is 30 December 1899 and each whole number adds a day. The rows cover both sides of
    // the end of February 1900, a real leap day in 2024 and the last serial that "m/d/yyyy" still
    // shows.
    const Case cases[] = {{0, 1899, 12, 30, 6},  {1, 1899, 12, 31, 0},    {60, 1900, 2, 28, 3},
                          {61, 1900, 3, 1, 4},   {45292, 2024, 1, 1, 1},  {45351, 2024, 2, 29, 4},
                          {2958465, 9999, 12, 31, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        const XLSX_DATE date = serial_to_date(c.serial);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        // Adding one before taking the remainder makes Sunday 0: serial 1 is Sunday, 31 December
        // 1899, and serial 45292 is Monday, 1 January 2024, which gives 1.
        EXPECT_EQ((date.julian_day + 1) % 7, c.weekday);
    }
}

}  // namespace
}  // namespace qelt

/*
 * Checks the decisions behind the project settings sheet as plain functions, from match rates and
 * option bits to language rows, result bits and server addresses. Some work in pairs and have to
 * agree: a parsed rate must be shown as the number typed, and boxes written into the options must
 * read back the same. The functions that apply a choice return whether the stored value changed.
 */
#include "settingsview/project_general_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qelt {
namespace {

TEST(MatchRate, TypedTextIsReadFromItsStartAndClamped) {
    struct Case {
        std::u16string_view text;
        std::optional<double> rate;
    };
    // The leading whole number is read and then clamped to 50 to 100 percent: 40 becomes 0.5, 120
    // becomes 1.0, and 75.9 is cut to 0.75. A negative number is still a number and clamps to 0.5,
    // while text without a leading number gives nullopt.
    const Case cases[] = {
        {u"40", 0.5},           {u"120", 1.0},          {u"75%", 0.75},  {u"58", 0.58},
        {u"75.9", 0.75},        {u"  60 ", 0.6},        {u"-5", 0.5},    {u"abc", std::nullopt},
        {u"", std::nullopt},    {u"   ", std::nullopt}, {u"%75", std::nullopt},
        {u"4294967296", std::nullopt},  // beyond 32 bits: the stored rate stays
        {u"2147483647", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const std::optional<double> rate = parse_match_rate(c.text);
        // Stops the test on a mismatch, so that both values exist when they are dereferenced
        // below.
        ASSERT_EQ(rate.has_value(), c.rate.has_value());
        if (rate) {
            EXPECT_DOUBLE_EQ(*rate, *c.rate);
        }
    }
}

TEST(MatchRate, ShownAsTheNearestWholePercentage) {
    EXPECT_EQ(format_match_rate(0.5), u"50%");
    EXPECT_EQ(format_match_rate(0.58), u"58%");
    EXPECT_EQ(format_match_rate(1.0), u"100%");
    EXPECT_EQ(format_match_rate(0.746), u"75%");
    // A parsed rate shows the number that was typed, not one below it.
    EXPECT_EQ(format_match_rate(*parse_match_rate(u"58")), u"58%");
    // In binary floating point 0.57 * 100 comes out just below 57, so cutting instead of rounding
    // would show 56%.
    EXPECT_EQ(format_match_rate(*parse_match_rate(u"57")), u"57%");
}

TEST(OptionBoxes, NewProjectShowsTheLastTwoChecked) {
    for (std::size_t box = 0; box < option_box_count; ++box)
        EXPECT_EQ(is_option_box_checked(PROJECT_DEFAULT_OPTIONS, box), box >= 3) << box;
}

TEST(OptionBoxes, BoxesWriteTheirBitsAndKeepTheOthers) {
    struct Case {
        PROJECT_OPTIONS before;
        std::array<bool, option_box_count> checked;
        PROJECT_OPTIONS after;
    };
    // Boxes 0 to 2 set their bit when checked, boxes 3 and 4 when unchecked. In the last case box
    // 1 adds 0x2, the unchecked box 3 adds 0x8 and the checked box 4 adds nothing, which gives
    // 0x100A. Bits above the low five pass through.
    const Case cases[] = {
        {0x2000, {false, false, false, true, true}, 0x2000},
        {0x2000, {true, true, true, true, true}, 0x2007},
        {0x2000, {false, false, false, false, false}, 0x2018},
        {0xFFFFFFFF, {false, false, false, true, true}, 0xFFFFFFE0},
        {0x1000, {false, true, false, false, true}, 0x100A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const PROJECT_OPTIONS after = options_from_boxes(c.before, c.checked);
        EXPECT_EQ(after, c.after);
        for (std::size_t box = 0; box < option_box_count; ++box)
            EXPECT_EQ(is_option_box_checked(after, box), c.checked[box]) << box;
    }
}

TEST(CustomLanguages, StoredCodeSelectsItsRowExactly) {
    // An unknown code falls back to row 0, the same row as an empty one.
    EXPECT_EQ(custom_language_row(""), 0);
    EXPECT_EQ(custom_language_row("zh"), 1);
    EXPECT_EQ(custom_language_row("en"), 10);
    EXPECT_EQ(custom_language_row("EN"), 0);  // case matters
    EXPECT_EQ(custom_language_row("xx"), 0);
    EXPECT_EQ(custom_language_row("vi"), 34);
}

TEST(CustomLanguages, ChoosingARowSetsOrEmptiesTheCode) {
    std::string code;
    EXPECT_FALSE(apply_custom_language_row(0, code));
    EXPECT_TRUE(apply_custom_language_row(10, code));
    EXPECT_EQ(code, "en");
    EXPECT_FALSE(apply_custom_language_row(10, code));
    EXPECT_TRUE(apply_custom_language_row(-1, code));  // no selection counts as the default
    EXPECT_EQ(code, "");
    EXPECT_FALSE(apply_custom_language_row(35, code));  // beyond the table
    // The list would show xx on row 0 already, but choosing that row still empties the code and so
    // counts as a change.
    code = "xx";
    EXPECT_TRUE(apply_custom_language_row(0, code));
    EXPECT_EQ(code, "");
}

TEST(SheetResult, BitsFollowThePagesThatChanged) {
    struct Case {
        const char* name;
        PROJECT_PAGE_CHANGES changes;
        unsigned result;
        bool marks_modified;
    };
    // Bit 1 stands for terms and bit 2 for memories; a reference project touches both, hence 3.
    // Binding and rate changes have no bit and mark the project as modified instead.
    const Case cases[] = {
        {"nothing (Cancel at once)", {}, 0, false},
        {"reference project", {.reference_projects = true}, 3, false},
        {"term base", {.term_bases = true}, 1, false},
        {"memory reorder", {.memories = true}, 2, false},
        {"binding only", {.group = true}, 0, true},
        {"rate only", {.general = true}, 0, true},
        {"term base and memory", {.term_bases = true, .memories = true}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(project_settings_result(c.changes), c.result);
        EXPECT_EQ(sheet_marks_project_modified(c.changes), c.marks_modified);
    }
}

TEST(ServerAddress, LowerCaseHostWithAPortInRange) {
    struct Case {
        std::string_view address;
        bool valid;
    };
    // An empty address is valid. A colon must be followed by digits alone, giving 1 to 65535, and
    // capitals are refused, not turned into small letters.
    const Case cases[] = {
        {"", true},
        {"group.example.org", true},
        {"10.0.0.1:9001", true},
        {"host:1", true},
        {"host:65535", true},
        {"my-host", true},
        {"Host", false},
        {"ho st", false},
        {"host:", false},
        {"host:0", false},
        {"host:99999", false},
        {"host:65536", false},
        {":9001", false},
        {"host:90a", false},
        {"host:9001:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(is_valid_server_address(c.address), c.valid);
    }
}

}  // namespace
}  // namespace qelt

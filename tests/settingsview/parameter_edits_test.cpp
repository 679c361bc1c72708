/*
 * Checks the text rules behind the parameter list as plain functions, without a window. Typed text
 * is parsed, held to a range or trimmed, and set_parameter_text applies the rule that fits the
 * value in a PARAMETER_ROW. Refused text comes back from the parsers as nullopt, and from
 * set_parameter_text as false with the row unchanged. In the other direction parameter_text gives
 * either the displayed form or the text an editor starts with.
 */
#include "settingsview/parameter_edits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qelt {
namespace {

TEST(ParameterEdits, WholeNumbersFromOneToHundred) {
    struct Case {
        std::u16string_view text;
        std::optional<std::int32_t> value;
    };
    // Reading skips leading blanks and stops at the first character that is no digit, so 12abc
    // gives 12. The last case does not fit 32 bits and is refused instead of wrapping round into
    // the range.
    const Case cases[] = {
        {u"0", std::nullopt},  {u"101", std::nullopt}, {u"abc", std::nullopt}, {u"", std::nullopt},
        {u"1", 1},             {u"100", 100},          {u"12abc", 12},         {u"  7", 7},
        {u"-5", std::nullopt}, {u"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        // Copying unit by unit into a narrow string is enough for the trace only because the case
        // texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(parse_whole_parameter(c.text), c.value);
    }
}

TEST(ParameterEdits, DecimalsAboveMinusHundredUpToHundred) {
    struct Case {
        std::u16string_view text;
        std::optional<float> value;
    };
    // The lower end is open and the upper one closed: -100 is refused, 100 taken. 1e40 is more
    // than a float can hold, and nan and inf are refused although number parsers commonly accept
    // them. One sign may lead, two may not.
    const Case cases[] = {
        {u"-100", std::nullopt}, {u"-99.5", -99.5f}, {u"100", 100.0f},        {u"100.01", std::nullopt},
        {u" 0.7x", 0.7f},        {u"+2.5", 2.5f},    {u"abc", std::nullopt},  {u"", std::nullopt},
        {u"nan", std::nullopt},  {u"inf", std::nullopt}, {u"1e40", std::nullopt}, {u"+-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(parse_decimal_parameter(c.text), c.value);
    }
}

TEST(ParameterEdits, DecimalsShowTwoDigits) {
    EXPECT_EQ(format_decimal_parameter(-99.5f), u"-99.50");
    EXPECT_EQ(format_decimal_parameter(100.0f), u"100.00");
    EXPECT_EQ(format_decimal_parameter(0.7f), u"0.70");
}

// Only the ends are trimmed, so the blank inside the second text stays. The result is UTF-8, while
// the input is UTF-16.
TEST(ParameterEdits, TextIsTrimmedOfBlanksAndLineBreaks) {
    EXPECT_EQ(trim_text_parameter(u" \t model-a \r\n"), "model-a");
    EXPECT_EQ(trim_text_parameter(u"中 文"), "中 文");
    EXPECT_EQ(trim_text_parameter(u"  "), "");
}

// nullopt means keep what is stored. Blanks count as empty, so a secret cannot be cleared by
// emptying its field.
TEST(SecretParameters, AnEmptyEditKeepsTheStoredValue) {
    EXPECT_EQ(secret_edit_value(u""), std::nullopt);
    EXPECT_EQ(secret_edit_value(u"  "), std::nullopt);
    EXPECT_EQ(secret_edit_value(u" sk-1 "), "sk-1");
}

TEST(BrowseFolder, ParentFolderOfThePath) {
    struct Case {
        std::u16string_view path;
        std::u16string_view folder;
    };
    // A file in the root keeps the slash as its folder, a doubled separator leaves none at the
    // end, and a bare name gives an empty folder. Backslashes separate as well.
    const Case cases[] = {
        {u"/models/a/b.model", u"/models/a"}, {u"/b.model", u"/"},     {u"b.model", u""},
        {u"/models//b.model", u"/models"},    {u"C:\\m\\x.gguf", u"C:\\m"}, {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(browse_start_folder(c.path), c.folder);
    }
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// The result does not mean the same for each kind: typing 5 over 5 returns true, while typing a
// over a returns false.
TEST(ParameterRows, EditsOfEachKind) {
    struct Case {
        const char* name;
        PARAMETER_ROW row;
        std::u16string_view typed;
        bool taken;
        std::u16string shown;
    };
    const Case cases[] = {
        {"whole 0", {"QPM", 5}, u"0", false, u"5"},
        {"whole 101", {"QPM", 5}, u"101", false, u"5"},
        {"whole abc", {"QPM", 5}, u"abc", false, u"5"},
        {"whole 100", {"QPM", 5}, u"100", true, u"100"},
        {"whole equal value still taken", {"QPM", 5}, u"5", true, u"5"},
        {"decimal -100", {"temperature", 0.7f}, u"-100", false, u"0.70"},
        {"decimal -99.5", {"temperature", 0.7f}, u"-99.5", true, u"-99.50"},
        {"decimal 100", {"temperature", 0.7f}, u"100", true, u"100.00"},
        {"text trimmed", {"model", std::string("a")}, u"  b \r\n", true, u"b"},
        {"same text", {"model", std::string("a")}, u" a ", false, u"a"},
        {"text emptied", {"model", std::string("a")}, u"", true, u""},
        {"secret kept on empty edit", {"api_key", std::string("sk-1"), true, {}}, u"", false, u"******"},
        {"secret replaced", {"api_key", std::string("sk-1"), true, {}}, u" sk-2 ", true, u"******"},
        {"secret by flag whatever its name", {"auth", std::string("x"), true, {}}, u"y", true, u"******"},
        {"empty secret shows nothing", {"token", std::string(), true, {}}, u"", false, u""},
        // The engine's definition decided: a name alone no longer masks a row.
        {"declared plain despite its name", {"max_tokens", std::string("512")}, u"1024", true, u"1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked on as a copy, because the edit changes the row and the cases are const.
        PARAMETER_ROW row = c.row;
        EXPECT_EQ(set_parameter_text(row, c.typed), c.taken);
        EXPECT_EQ(parameter_text(row, true), c.shown);
    }
}

// Neither text form gives the key away; it can be read only from the row's value, which the edit
// still replaces.
TEST(ParameterRows, SecretEditorStartsEmptyAndNoCellHoldsTheKey) {
    PARAMETER_ROW row{"SecretKey", std::string("sk-live-123"), true, {}};
    EXPECT_EQ(parameter_text(row, false), u"");
    EXPECT_EQ(parameter_text(row, true), u"******");
    EXPECT_TRUE(set_parameter_text(row, u"sk-live-456"));
    EXPECT_EQ(std::get<std::string>(row.value), "sk-live-456");
}

}  // namespace
}  // namespace qelt

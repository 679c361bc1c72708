/*
 * Checks the text form of segmentation rules in both directions, and the checks on rules typed
 * into a dialog. A line holds a split flag, a match pattern and a following pattern, separated by
 * tabs. Import turns bytes into rules and marks bad patterns with error bits, 1 for the match and
 * 2 for the following text. Export writes the three fields but not the bits, so a round trip has
 * to compute them again.
 */
#include "settingsview/rule_files.h"

#include "testing/temp_dir.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stands in qelt
// itself and not in the unnamed namespace below.
void PrintTo(const SEGMENT_RULE& rule, std::ostream* out) {
    *out << "{" << rule.break_sentence << ", " << rule.error_flags << ", " << wide_to_utf8(rule.match) << ", "
         << wide_to_utf8(rule.following) << "}";
}

namespace {

using RULES = std::vector<SEGMENT_RULE>;

// The error bits come last here, unlike in the struct, so that rows for good patterns can leave
// them out.
SEGMENT_RULE rule(int split, std::u16string match, std::u16string following = {}, int errors = 0) {
    return SEGMENT_RULE{split, errors, std::move(match), std::move(following)};
}

TEST(RuleFileImport, LinesBecomeRules) {
    struct Case {
        const char* name;
        std::string bytes;
        RULES rules;
    };
    // A line is dropped when its first field is not exactly one character or its match is blank
    // after trimming: of "1, blank, b", "1" and "1, c" only the last becomes a rule. The
    // byte-order mark is a separate literal because a following digit 1 would otherwise be read as
    // part of the hex escape.
    const Case cases[] = {
        {"CR LF lines", "\xEF\xBB\xBF" "1\t\\.\t\\s\r\n0\tMr\\.\r\n", {rule(1, u"\\.", u"\\s"), rule(0, u"Mr\\.")}},
        {"no byte-order mark", "1\ta\tb\n", {rule(1, u"a", u"b")}},
        {"first field of two characters skipped", "10\ta\nx\tb\n", {rule(1, u"b")}},
        {"any single character but 0 splits", "x\ta\n", {rule(1, u"a")}},
        {"fields trimmed, extra fields ignored", "0\t  a  \t b \textra\n", {rule(0, u"a", u"b")}},
        {"empty match skipped", "1\t  \tb\n1\n1\tc\n", {rule(1, u"c")}},
        {"empty first field skipped", "\ta\n1\tb", {rule(1, u"b")}},
        {"bad match keeps its bit", "1\t(\n", {rule(1, u"(", u"", 1)}},
        {"bad following keeps its bit", "1\ta\t[\n", {rule(1, u"a", u"[", 2)}},
        {"a Chinese flag character", "断\t。\n", {rule(1, u"。")}},
        {"four bytes of nothing", "\n\n\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RULES> rules = read_rule_file_bytes(c.bytes);
        // Four line feeds give an empty list, which is still a result. Only a refused file gives
        // no value at all.
        ASSERT_TRUE(rules);
        EXPECT_EQ(*rules, c.rules);
    }
}

// The limit counts raw bytes, byte-order mark included, and comes before any parsing: "1, tab, a"
// is a complete rule but has only three bytes, so it is refused.
TEST(RuleFileImport, ThreeBytesOrFewerIsRefused) {
    EXPECT_FALSE(read_rule_file_bytes("\xEF\xBB\xBF"));
    EXPECT_FALSE(read_rule_file_bytes("1\ta"));
    EXPECT_FALSE(read_rule_file_bytes(""));
    EXPECT_TRUE(read_rule_file_bytes("1\tab"));
}

TEST(RuleFileImport, FileThatHoldsOnlyTheBomOrIsMissingGivesTheOpenError) {
    testing::TempDir folder;
    testing::write_file_bytes(folder / "bom.txt", "\xEF\xBB\xBF");
    // The list starts with one rule to show that a failed import leaves the caller's rules as they
    // were.
    RULES rules = {rule(1, u"kept")};
    EXPECT_EQ(import_rule_file(folder / "bom.txt", rules), "打开文件出错。");
    EXPECT_EQ(import_rule_file(folder / "missing.txt", rules), "打开文件出错。");
    EXPECT_EQ(rules, RULES{rule(1, u"kept")});
}

TEST(RuleFileExport, BytesAreBomAndOneTabSeparatedLinePerRule) {
    // The 5 is written as 1, since any value but 0 splits. The third rule's error bit is left out,
    // and an empty following text still gets its tab.
    const RULES rules = {rule(1, u"\\.", u"\\s"), rule(0, u"。"), rule(5, u"(", u"", 1)};
    EXPECT_EQ(rule_file_bytes(rules), "\xEF\xBB\xBF" "1\t\\.\t\\s\n0\t\xE3\x80\x82\t\n1\t(\t\n");
    EXPECT_EQ(rule_file_bytes({}), "\xEF\xBB\xBF");
}

TEST(RuleFileExport, ExportedFileImportsBackWithItsErrorBitsComputedAgain) {
    testing::TempDir folder;
    const RULES rules = {rule(1, u"\\.", u"\\s"), rule(0, u"Dr\\."), rule(1, u"(", u"[", 0)};
    ASSERT_EQ(export_rule_file(folder / "rules.txt", rules), "");
    RULES read;
    ASSERT_EQ(import_rule_file(folder / "rules.txt", read), "");
    RULES expected = rules;
    // The third rule goes out with no bits set, but both its patterns are bad, so reading it gives
    // 1 + 2 = 3.
    expected[2].error_flags = 3;
    EXPECT_EQ(read, expected);
}

TEST(RuleFileExport, AFailedExportIsReported) {
    testing::TempDir folder;
    // A folder where the file belongs: the rename fails, whoever runs the test.
    std::filesystem::create_directories(folder / "rules.txt" / "x");
    EXPECT_NE(export_rule_file(folder / "rules.txt", {rule(1, u"a")}), "");
    // The folder and its content must outlive the failed export.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "rules.txt" / "x"));
}

TEST(RuleDialogFields, PatternsAreTrimmedAndChecked) {
    struct Case {
        std::u16string_view match;
        std::u16string_view following;
        std::optional<std::string> message;
        int field;
    };
    const Case cases[] = {
        {u"  \\.  ", u" \\s ", std::nullopt, 0},
        {u"   ", u"", "匹配规则未输入。", 0},
        {u"(", u"", "不正确的正则表达式。", 0},
        {u"a", u"[", "不正确的正则表达式。", 1},
        {u"a", u"  ", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.match.begin(), c.match.end()));
        // The rule starts with old text, no split and both error bits set, so an accepted edit has
        // to replace every one of these values.
        SEGMENT_RULE edited = rule(0, u"old", u"", 3);
        const std::optional<RULE_FIELD_ERROR> error = take_rule_fields(edited, c.match, c.following, true);
        ASSERT_EQ(error.has_value(), c.message.has_value());
        if (error) {
            EXPECT_EQ(error->message, *c.message);
            EXPECT_EQ(error->field, c.field);
            continue;
        }
        // The expected text is cut at the outer spaces: two spaces, "\." and two spaces have their
        // first other character at 2 and the last at 3, so two characters remain. The accepted
        // rows all have such a character, so neither search comes back empty.
        EXPECT_EQ(edited.match, std::u16string(c.match).substr(c.match.find_first_not_of(u' '),
                                                               c.match.find_last_not_of(u' ') -
                                                                   c.match.find_first_not_of(u' ') + 1));
        EXPECT_EQ(edited.break_sentence, 1);
        EXPECT_EQ(edited.error_flags, 0);
    }
}

}  // namespace
}  // namespace qelt

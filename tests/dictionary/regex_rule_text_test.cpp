// The rule text files of the regex dictionary editor: the exported bytes, the lines and fields
// the import takes or skips, duplicates, and a round trip.
#include "dictionary/regex_rule_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dictionary/test_rules.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using RULE = CRegexRuleTable::CRuleRecord;

using testing::make_rule;

// "pattern|target|category|note|flags" of each rule.
std::vector<std::string> rules_of(const CRegexRuleTable::RULE_LIST& list) {
    // The flags close each string as a decimal number, so a rule with empty fields and flags 1
    // reads "||||1".
    std::vector<std::string> result;
    for (const RULE& r : list) {
        result.push_back(wide_to_utf8(r.pattern) + "|" + wide_to_utf8(r.target) + "|" + r.category + "|" + r.note +
                         "|" + std::to_string(r.flags));
    }
    return result;
}

TEST(RuleText, ExportWritesFourFieldsAndLfAfterTheMark) {
    CRegexRuleTable::RULE_LIST list;
    // An empty list still gives the three bytes of the mark.
    EXPECT_EQ(rule_text_image(list), "\xEF\xBB\xBF");
    list.push_back(make_rule(u"\\d+", u"数$&", 0, "数字", "note"));
    // This rule has nothing in any field and leaves no line, while the note-only rule below keeps
    // its line of three tabs and the note.
    list.push_back(make_rule(u"", u""));
    list.push_back(make_rule(u"(", u""));
    list.push_back(make_rule(u"", u"", 0, "", "only a note"));
    EXPECT_EQ(rule_text_image(list), "\xEF\xBB\xBF\\d+\t数$&\t数字\tnote\n(\t\t\t\n\t\t\tonly a note\n");
}

TEST(RuleText, ImportTakesLinesWithATabAndSkipsDuplicates) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rules;
    };
    // A line needs at least one tab to count as a rule. Fields past the fourth are dropped, and
    // spaces around a field are removed, so a blank, a tab and a blank still make a rule. The last
    // number is the flags: 1 where the pattern is empty or does not compile, otherwise 0.
    const std::vector<Case> cases = {
        {"mark and CR LF", "\xEF\xBB\xBF" "a\tb\r\nc\td\r\n", {"a|b|||0", "c|d|||0"}},
        {"no mark and LF", "a\tb\nc\td\n", {"a|b|||0", "c|d|||0"}},
        {"CR only and empty lines", "\r\ra\tb\r\r\rc\td", {"a|b|||0", "c|d|||0"}},
        {"pattern and tab only", "a\t\n", {"a||||0"}},
        {"no tab", "just a pattern\n", {}},
        {"five fields", "a\tb\tc\td\te\n", {"a|b|c|d|0"}},
        {"fields trimmed", "  a \t b \t c \t d \n", {"a|b|c|d|0"}},
        {"two empty fields", " \t \n", {"||||1"}},
        {"broken pattern", "(\tx\n", {"(|x|||1"}},
        {"duplicate pattern and target", "a\tb\tone\na\tb\ttwo\na\tc\n", {"a|b|one||0", "a|c|||0"}},
        {"duplicate of a held rule", "x\ty\tnew\n", {"x|y|held||0"}},
        {"only the mark", "\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) {
        CRegexRuleTable::RULE_LIST list;
        // The setup is chosen by the row's name, so renaming that row would drop its held rule.
        // The string_view compares characters, not pointers.
        const bool held = std::string_view(c.name) == "duplicate of a held rule";
        if (held) list.push_back(make_rule(u"x", u"y", 0, "held"));
        const std::size_t added = import_rule_text(list, c.text);
        EXPECT_EQ(rules_of(list), c.rules) << c.name;
        // The expected list includes the held rule, so that row expects 1 - 1 = 0 added.
        EXPECT_EQ(added, c.rules.size() - (held ? 1 : 0)) << c.name;
    }
    CRegexRuleTable::RULE_LIST list;
    import_rule_text(list, "\\d+\tn\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].compiled, nullptr);
}

TEST(RuleText, ExportThenImportGivesTheRulesBack) {
    testing::TempDir folder;
    CRegexRuleTable::RULE_LIST list;
    list.push_back(make_rule(u"\\d+", u"数", 0, "数字", "note"));
    // The text carries no flags, so this broken pattern compares equal only if the import arrives
    // at the same flags as make_rule.
    list.push_back(make_rule(u"(", u""));
    list.push_back(make_rule(u"[a-z]+", u"$&!", 0, "c"));
    ASSERT_EQ(export_rule_text_file(list, folder / "rules.txt"), "");
    std::string text;
    ASSERT_EQ(read_rule_text_file(folder / "rules.txt", text), "");
    CRegexRuleTable::RULE_LIST imported;
    EXPECT_EQ(import_rule_text(imported, text), 3u);
    EXPECT_EQ(rules_of(imported), rules_of(list));
    EXPECT_EQ(import_rule_text(imported, text), 0u);
}

TEST(RuleText, FilesThatCannotBeReadOrWrittenSayWhy) {
    testing::TempDir folder;
    std::string text;
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the read below.
    std::ofstream(folder / "mark.txt", std::ios::binary) << "\xEF\xBB\xBF";
    EXPECT_EQ(read_rule_text_file(folder / "missing.txt", text), "打开文件出错。");
    // A file of nothing but the mark is refused, although import_rule_text accepts such text and
    // adds no rule.
    EXPECT_EQ(read_rule_text_file(folder / "mark.txt", text), "打开文件出错。");
    EXPECT_EQ(export_rule_text_file({}, folder / "missing" / "rules.txt"), "保存文件出错。");
}

}  // namespace
}  // namespace qelt

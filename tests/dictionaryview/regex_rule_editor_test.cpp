// The rule editor's changes to the shared table without its windows: the directions it lists,
// the new-rule row, cell edits with broken patterns, deletions, clearing, new directions,
// imports, the save at closing, and lookups on another thread while the editor edits.
#include "dictionaryview/regex_rule_editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dictionary/test_rules.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;
using testing::make_rule;

constexpr std::uint32_t editor_english_chinese = regex_direction_key(2, 1);
// A direction whose language code has no display name. The editor does not list it, but has to
// keep its rules when saving.
constexpr std::uint32_t unnamed = regex_direction_key(99, 1);

std::vector<std::u16string> direction_names(const CRegexRuleEditor& editor) {
    std::vector<std::u16string> names;
    // A key without a name becomes "?", so an unnamed direction that got into the list would spoil
    // the comparison instead of going unnoticed.
    for (const std::uint32_t key : editor.directions()) names.push_back(regex_direction_name(key).value_or(u"?"));
    return names;
}

std::vector<std::u16string> patterns(const CRegexRuleTable::RULE_LIST& list) {
    std::vector<std::u16string> result;
    for (const auto& rule : list) result.push_back(rule.pattern);
    return result;
}

TEST(RegexRuleEditor, ListsTheGeneralListAndNamedDirectionsInKeyOrder) {
    CRegexRuleTable table;
    {
        // Even an empty table lists the general direction and shows one row, the one for a new
        // rule. The block ends this editor before the table is filled directly.
        CRegexRuleEditor editor(table);
        EXPECT_EQ(direction_names(editor), std::vector<std::u16string>{u"通用"});
        EXPECT_EQ(editor.row_count(), 1U);
        EXPECT_TRUE(editor.is_new_rule_row(0));
    }
    table.insert_list(unnamed).push_back(make_rule(u"x", u"y"));
    table.insert_list(editor_english_chinese).push_back(make_rule(u"\\d+", u"#"));
    // A list without rules is listed too. The lists are inserted out of order, while the names
    // must come out by key: 0, then (1, 2), then (2, 1).
    table.insert_list(regex_direction_key(1, 2));
    table.general_list().push_back(make_rule(u"a", u"b"));
    CRegexRuleEditor editor(table);
    EXPECT_EQ(direction_names(editor), (std::vector<std::u16string>{u"通用", u"简体中文 - 英语", u"英语 - 简体中文"}));
    EXPECT_EQ(editor.shown_key(), 0U);
    // The number column counts from 1, while rows count from 0.
    EXPECT_EQ(editor.cell_text(0, RULE_COLUMN::number), u"1");
    EXPECT_EQ(editor.cell_text(0, RULE_COLUMN::pattern), u"a");
    EXPECT_EQ(editor.cell_text(1, RULE_COLUMN::number), u"2");
    EXPECT_FALSE(editor.modified());

    // show_direction returns true when the shown list changes; asking for the current one or for a
    // key without a list changes nothing.
    EXPECT_FALSE(editor.show_direction(0)) << "already shown";
    EXPECT_FALSE(editor.show_direction(regex_direction_key(3, 1))) << "no list";
    ASSERT_TRUE(editor.show_direction(editor_english_chinese));
    EXPECT_EQ(editor.cell_text(0, RULE_COLUMN::target), u"#");
}

TEST(RegexRuleEditor, CellsOfTheNewRuleRowAddRulesOnlyWithText) {
    CRegexRuleTable table;
    CRegexRuleEditor editor(table);
    // The text is trimmed first, so blanks, tabs and line ends alone count as empty and do not
    // turn the new-rule row into a rule.
    EXPECT_FALSE(editor.set_cell_text(0, RULE_COLUMN::pattern, u" \t\r\n"));
    EXPECT_TRUE(table.general_list().empty());
    EXPECT_FALSE(editor.modified());

    // A category alone makes a rule: no pattern, and not marked as broken.
    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::category, u" 数 "));
    ASSERT_EQ(table.general_list().size(), 1U);
    EXPECT_EQ(table.general_list()[0].category, "数");
    // The flag marks a pattern that was entered and does not compile. A rule whose pattern was
    // left empty does not carry it.
    EXPECT_EQ(table.general_list()[0].flags & kRuleWithoutPattern, 0);
    EXPECT_EQ(editor.row_count(), 2U);
    EXPECT_TRUE(editor.is_new_rule_row(1));
    EXPECT_TRUE(editor.modified());

    // The first edit made row 0 a rule, so the new-rule row moved to 1 and takes the next text.
    ASSERT_TRUE(editor.set_cell_text(1, RULE_COLUMN::note, u"备注"));
    EXPECT_EQ(table.general_list()[1].note, "备注");
    // The number follows from the row and cannot be edited. Row 5 lies past the new-rule row,
    // which is now row 2.
    EXPECT_FALSE(editor.set_cell_text(1, RULE_COLUMN::number, u"7"));
    EXPECT_FALSE(editor.set_cell_text(5, RULE_COLUMN::pattern, u"x"));
}

TEST(RegexRuleEditor, BrokenPatternStaysStoredAndWorksOnceCorrected) {
    CRegexRuleTable table;
    CRegexRuleEditor editor(table);
    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::pattern, u"("));
    // The reference stays usable because the edits below change row 0 in place and none of them
    // adds or removes a rule.
    const auto& rule = table.general_list().at(0);
    EXPECT_EQ(rule.pattern, u"(");
    EXPECT_NE(rule.flags & kRuleWithoutPattern, 0);
    EXPECT_EQ(rule.compiled, nullptr);
    // The text trims to the stored "(", so nothing changes and the call returns false.
    EXPECT_FALSE(editor.set_cell_text(0, RULE_COLUMN::pattern, u"( ")) << "the same after trimming";

    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::pattern, u"(\\d+)"));
    // The target refers to the first group of the pattern, which captures 42 in the text below.
    // The lookup succeeds only if the corrected pattern was compiled again.
    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::target, u"#$1"));
    EXPECT_EQ(rule.flags & kRuleWithoutPattern, 0);
    CDynamicDictionaryDatabase terms;
    EXPECT_TRUE(apply_regex_rules(table.general_list(), terms, u"共 42 个"));

    // Emptying the pattern leaves a rule without a pattern that is not marked.
    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::pattern, u""));
    EXPECT_EQ(rule.flags & kRuleWithoutPattern, 0);
    EXPECT_EQ(rule.compiled, nullptr);
}

TEST(RegexRuleEditor, DeletingTheNewRuleRowRemovesNoRule) {
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"a", u"1"));
    table.general_list().push_back(make_rule(u"b", u"2"));
    CRegexRuleEditor editor(table);
    // With two rules, row 2 is the new-rule row: deleting it is accepted but leaves the list as it
    // was. After row 0 is deleted, row 2 lies past the end and is refused.
    ASSERT_TRUE(editor.delete_row(2));
    EXPECT_EQ(table.general_list().size(), 2U);
    ASSERT_TRUE(editor.delete_row(0));
    EXPECT_EQ(patterns(table.general_list()), std::vector<std::u16string>{u"b"});
    EXPECT_FALSE(editor.delete_row(2));
}

TEST(RegexRuleEditor, NewDirectionsAreListedLastAndPrunedWhenLeftEmpty) {
    TempDir folder;
    CRegexRuleTable table;
    table.insert_list(editor_english_chinese).push_back(make_rule(u"a", u"1"));
    CRegexRuleEditor editor(table);
    // A pair that already has a list is refused and does not count as a change, so it alone would
    // not cause a save.
    EXPECT_FALSE(editor.add_direction(2, 1)) << "exists";
    EXPECT_FALSE(editor.modified());
    ASSERT_TRUE(editor.add_direction(3, 1));
    ASSERT_TRUE(editor.add_direction(1, 2));
    // New directions keep the order in which they were added: (3, 1) stands before (1, 2),
    // although key order would put (1, 2) first.
    EXPECT_EQ(editor.directions(), (std::vector<std::uint32_t>{0, editor_english_chinese, regex_direction_key(3, 1),
                                                               regex_direction_key(1, 2)}));
    ASSERT_TRUE(editor.show_direction(regex_direction_key(1, 2)));
    ASSERT_TRUE(editor.set_cell_text(0, RULE_COLUMN::pattern, u"x"));
    // Closing returns an empty string on success. It drops (3, 1), which got no rule, and keeps
    // (1, 2), which has one; loading the file into a fresh table shows both.
    EXPECT_EQ(editor.close(folder / "regex.dic"), "");

    CRegexRuleTable saved;
    ASSERT_TRUE(saved.load(folder / "regex.dic"));
    EXPECT_EQ(saved.find_list(regex_direction_key(3, 1)), nullptr);
    ASSERT_NE(saved.find_list(regex_direction_key(1, 2)), nullptr);
    EXPECT_EQ(patterns(*saved.find_list(regex_direction_key(1, 2))), std::vector<std::u16string>{u"x"});
}

TEST(RegexRuleEditor, ClosingWritesOnlyAfterAChange) {
    // Each case makes one kind of change and says whether closing must then write the file. Merely
    // looking around or typing blanks must not; a change must still count after another direction
    // is shown.
    struct Case {
        const char* name;
        std::function<void(CRegexRuleEditor&)> change;
        bool written;
    };
    const Case cases[] = {
        {"nothing", [](CRegexRuleEditor&) {}, false},
        {"looking at another direction",
         [](CRegexRuleEditor& editor) { editor.show_direction(editor_english_chinese); }, false},
        {"a spaces-only cell", [](CRegexRuleEditor& editor) { editor.set_cell_text(0, RULE_COLUMN::note, u"  "); },
         false},
        {"an edit, then another direction",
         [](CRegexRuleEditor& editor) {
             editor.set_cell_text(0, RULE_COLUMN::target, u"2");
             editor.show_direction(editor_english_chinese);
         },
         true},
        {"clearing the general list", [](CRegexRuleEditor& editor) { editor.clear_shown(); }, true},
        {"an import that adds nothing", [](CRegexRuleEditor& editor) { editor.import_rules("a\t1\n"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        CRegexRuleTable table;
        table.general_list().push_back(make_rule(u"a", u"1"));
        table.insert_list(editor_english_chinese).push_back(make_rule(u"b", u"2"));
        CRegexRuleEditor editor(table);
        c.change(editor);
        // The result is empty both when the file was written and when there was nothing to write,
        // so the file itself has to be checked.
        EXPECT_EQ(editor.close(folder / "regex.dic"), "");
        EXPECT_EQ(std::filesystem::exists(folder / "regex.dic"), c.written);
    }
}

TEST(RegexRuleEditor, ClearingKeepsTheGeneralListAndUnnamedDirectionsAreSaved) {
    TempDir folder;
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"a", u"1"));
    table.insert_list(unnamed).push_back(make_rule(u"x", u"y"));
    CRegexRuleEditor editor(table);
    // Clears the rules of the shown direction, the general one. That list stays listed with its
    // new-rule row, and the unlisted direction is not touched.
    editor.clear_shown();
    EXPECT_EQ(editor.row_count(), 1U);
    EXPECT_EQ(direction_names(editor), std::vector<std::u16string>{u"通用"});
    ASSERT_EQ(editor.close(folder / "regex.dic"), "");
    CRegexRuleTable saved;
    ASSERT_TRUE(saved.load(folder / "regex.dic"));
    EXPECT_TRUE(saved.general_list().empty());
    ASSERT_NE(saved.find_list(unnamed), nullptr);
    EXPECT_EQ(saved.find_list(unnamed)->size(), 1U);
}

TEST(RegexRuleEditor, ImportAddsToTheShownDirectionOnce) {
    CRegexRuleTable table;
    CRegexRuleEditor editor(table);
    ASSERT_TRUE(editor.add_direction(2, 1));
    ASSERT_TRUE(editor.show_direction(editor_english_chinese));
    // A byte-order mark and two lines with CR LF. The second has a broken pattern and an empty
    // target, and still counts as a rule, so the first import returns 2.
    const std::string text = "\xEF\xBB\xBF(\\d+)\t#$1\t数\r\n(\t\r\n";
    EXPECT_EQ(editor.import_rules(text), 2U);
    // Rules already in the list are skipped, so importing the same text again adds none.
    EXPECT_EQ(editor.import_rules(text), 0U);
    EXPECT_EQ(patterns(*table.find_list(editor_english_chinese)), (std::vector<std::u16string>{u"(\\d+)", u"("}));
    EXPECT_NE(editor.row(1).flags & kRuleWithoutPattern, 0);
    EXPECT_TRUE(table.general_list().empty());
}

TEST(RegexRuleEditor, AFailedSaveIsReported) {
    TempDir folder;
    CRegexRuleTable table;
    CRegexRuleEditor editor(table);
    editor.set_cell_text(0, RULE_COLUMN::pattern, u"a");
    // The folder "missing" does not exist and closing does not create it. The editor has no
    // window, so it returns the message for its caller to show.
    EXPECT_EQ(editor.close(folder / "missing" / "regex.dic"), "保存正则表达式词典出错。");
    EXPECT_EQ(table.general_list().size(), 1U) << "the rules stay in effect";
}

// Lookups apply the rules on their own threads under the table's mutex while the editor adds,
// edits, breaks and deletes rules; run under ThreadSanitizer this shows every change is locked.
TEST(RegexRuleEditor, LookupsOnAnotherThreadSeeWholeChanges) {
    CRegexRuleTable table;
    CRegexRuleEditor editor(table);
    std::atomic<bool> done = false;
    std::thread lookup([&] {
        while (!done.load()) {
            CDynamicDictionaryDatabase terms;
            // The lookup holds the table's mutex for the whole pass over the rules. The edits
            // below take no lock of their own here, so the editor has to lock inside each call.
            const std::lock_guard guard(table.mutex);
            apply_regex_rules(table.general_list(), terms, u"订单 12345 已发出");
        }
    });
    for (int round = 0; round < 200; ++round) {
        // The last row is the new-rule row, so every round adds a rule.
        editor.set_cell_text(editor.row_count() - 1, RULE_COLUMN::pattern, u"\\d+");
        editor.set_cell_text(0, RULE_COLUMN::target, round % 2 ? u"#" : u"$&");
        // Two rounds in three break the first pattern and the third repairs it, so lookups meet
        // the rule both with and without a compiled pattern.
        editor.set_cell_text(0, RULE_COLUMN::pattern, round % 3 ? u"(" : u"\\d{2}");
        // The row count includes the new-rule row. With 4 rules it is 5, so one is deleted and 3
        // remain; from the fourth round on, the list goes from 3 to 4 and back.
        if (editor.row_count() > 4) editor.delete_row(0);
    }
    // Set before the join, because the lookup thread loops until it sees the flag. Once joined,
    // the table can be read without the mutex.
    done = true;
    lookup.join();
    EXPECT_LE(table.general_list().size(), 4U);
}

}  // namespace
}  // namespace qelt

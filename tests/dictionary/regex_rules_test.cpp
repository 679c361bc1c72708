// The rule table: its "regex.dic" image byte by byte, loading damaged files, pruning, the term
// matches the rules add with their substitutions, and the test for sentences needing no
// translation, also while another thread edits the rules.
#include "dictionary/regex_rules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dictionary/test_rules.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using testing::TempDir;
using RULE_ROW = CRegexRuleTable::CRuleRecord;

using testing::make_rule;

// Hands the path back so that writing the file can stand inside the call to load.
std::filesystem::path write_rule_file(const std::filesystem::path& path, std::string_view bytes) {
    testing::write_file_bytes(path, bytes);
    return path;
}

// Four bytes, lowest first: 0x00010002 becomes 02 00 01 00. The cast keeps the low eight bits of
// each shifted value.
std::string u32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// "translation<-matched text" of each term, in entry order.
std::vector<std::string> terms_of(const CDynamicDictionaryDatabase& terms) {
    std::vector<std::string> result;
    std::string source;
    for (const DYNAMIC_DICTIONARY_RECORD& entry : terms.entries) {
        EXPECT_EQ(entry.flags, kRegexTermFlags);
        result.push_back(entry.translation_value + "<-" + terms.source_text(source, entry));
    }
    // Sorting makes the result independent of the order in which matches were entered. Expected
    // lists must therefore be in byte order: " cd <-345" comes before "ab <-12" because a space
    // sorts before a letter.
    std::sort(result.begin(), result.end());
    return result;
}

TEST(RegexRuleFile, EmptyTableIsSixteenBytes) {
    TempDir folder;
    CRegexRuleTable table;
    ASSERT_TRUE(table.save(folder / "regex.dic"));
    // The general list is written under key 0 even when it holds no rule, so the block count is 1:
    // magic, block count, key and rule count make 4 x 4 = 16 bytes.
    EXPECT_EQ(testing::read_file_bytes(folder / "regex.dic"), "REGX" + u32(1) + u32(0) + u32(0));
}

TEST(RegexRuleFile, RulesArePinnedAndReadBackWithTheirFlags) {
    TempDir folder;
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"\\d", u"#", 0x0100, "数", "n"));
    // The two pair lists are inserted in the opposite order to their blocks in the image, which
    // follow ascending keys: 0x00010002 before 0x00020001.
    table.insert_list(regex_direction_key(2, 1)).push_back(make_rule(u"(", u"", 0));
    table.insert_list(regex_direction_key(1, 2)).push_back(make_rule(u"", u"x"));
    ASSERT_TRUE(table.save(folder / "regex.dic"));
    // Each rule is its flags in two bytes, then pattern, target, category and note, each after its
    // length. Pattern and target lengths count UTF-16 units, so "\d" has length 2 and takes four
    // bytes; category and note lengths count bytes, so "数" has length 3. The explicit string sizes
    // are needed because the zero bytes would otherwise end the literals.
    const std::string expected = "REGX" + u32(3) +                                    //
                                 u32(0) + u32(1) + std::string("\x00\x01", 2) +      // flags 0x0100
                                 u32(2) + std::string("\\\0d\0", 4) + u32(1) + std::string("#\0", 2) +
                                 u32(3) + "数" + u32(1) + "n" +                           //
                                 u32(0x00010002) + u32(1) + std::string("\x01\x00", 2) + // empty pattern
                                 u32(0) + u32(1) + std::string("x\0", 2) + u32(0) + u32(0) +  //
                                 u32(0x00020001) + u32(1) + std::string("\x01\x00", 2) + // does not compile
                                 u32(1) + std::string("(\0", 2) + u32(0) + u32(0) + u32(0);
    EXPECT_EQ(testing::read_file_bytes(folder / "regex.dic"), expected);

    CRegexRuleTable reread;
    ASSERT_TRUE(reread.load(folder / "regex.dic"));
    ASSERT_EQ(reread.lists().size(), 3u);
    const RULE_ROW& digit = reread.general_list().at(0);
    EXPECT_EQ(digit.flags, 0x0100);
    EXPECT_NE(digit.compiled, nullptr);
    EXPECT_EQ(digit.category, "数");
    const RULE_ROW& broken = reread.find_list(regex_direction_key(2, 1))->at(0);
    // The pattern was given flags 0, yet comes back marked as unusable and without a compiled
    // form. Its text stays, so a later save still writes it.
    EXPECT_EQ(broken.flags, kRuleWithoutPattern);
    EXPECT_EQ(broken.compiled, nullptr);
    EXPECT_EQ(broken.pattern, u"(");
    EXPECT_EQ(reread.find_list(regex_direction_key(1, 2))->at(0).compiled, nullptr);
    // Saving what was loaded must give the same bytes, so a load and save cycle loses nothing from
    // the file.
    ASSERT_TRUE(reread.save(folder / "again.dic"));
    EXPECT_EQ(testing::read_file_bytes(folder / "again.dic"), expected);
}

TEST(RegexRuleFile, DamagedFilesLoadAsFarAsTheyGo) {
    TempDir folder;
    // One whole rule of 20 bytes: flags (2), length and text of the pattern "1" (4 + 2), and zero
    // lengths for target, category and note (3 x 4).
    const std::string rule_bytes = std::string("\0\0", 2) + u32(1) + std::string("1\0", 2) + u32(0) + u32(0) + u32(0);
    const std::string one_block = u32(5) + u32(1) + rule_bytes;
    struct Case {
        const char* name;
        std::string bytes;
        bool loaded;
        bool changed;  // the table's earlier contents were replaced
        std::vector<std::uint32_t> keys;
    };
    // The first two rows fail before the table is touched, so keys 0 and 9 stay. From "no blocks"
    // on, the old lists are gone whatever the result, and a failed load keeps the blocks it
    // reached: the cut second block has 7 of its rule's 20 bytes, yet key 6 is present. Key 0
    // exists even if the file has no block for it.
    const std::vector<Case> cases = {
        {"magic only", "REGX", false, false, {0, 9}},
        {"foreign", "RGEX" + u32(0), false, false, {0, 9}},
        {"no blocks", "REGX" + u32(0), true, true, {0}},
        {"one pair block", "REGX" + u32(1) + one_block, true, true, {0, 5}},
        {"second block cut", "REGX" + u32(2) + one_block + u32(6) + u32(1) + rule_bytes.substr(0, 7), false, true,
         {0, 5, 6}},
        {"key repeated", "REGX" + u32(2) + one_block + one_block, false, true, {0, 5}},
        {"count beyond the bytes", "REGX" + u32(1) + u32(5) + u32(0x40000000), false, true, {0, 5}},
        {"block count beyond the bytes", "REGX" + u32(3) + one_block, false, true, {0, 5}},
    };
    for (const Case& c : cases) {
        CRegexRuleTable table;
        // The list under key 9 occurs in none of the files, so finding it after the load shows
        // that the old contents were kept.
        table.insert_list(9).push_back(make_rule(u"x", u"y"));
        EXPECT_EQ(table.load(write_rule_file(folder / "regex.dic", c.bytes)), c.loaded) << c.name;
        std::vector<std::uint32_t> keys;
        for (const auto& [key, list] : table.lists()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(table.find_list(9) != nullptr, !c.changed) << c.name;
        // A list under key 5 may be empty, as when its count promises rules for which there are no
        // bytes, so the pattern is checked only if a rule was read.
        if (auto* list = table.find_list(5); list != nullptr && !list->empty()) {
            EXPECT_EQ(list->at(0).pattern, u"1") << c.name;
        }
    }
    CRegexRuleTable table;
    EXPECT_FALSE(table.load(folder / "missing.dic"));
    // The one list left is the general list a new table starts with.
    EXPECT_EQ(table.lists().size(), 1u);
}

TEST(RegexRuleTable, PruneRemovesEmptyRulesAndEmptyPairLists) {
    CRegexRuleTable table;
    // Flags alone do not keep a rule; any note does, as the next line shows. The list under key 7
    // loses its only rule and then goes itself.
    table.general_list().push_back(make_rule(u"", u"", 0x0004));
    table.general_list().push_back(make_rule(u"", u"", 0, "", "kept for its note"));
    table.insert_list(7).push_back(make_rule(u"", u"", 0x0001));
    table.insert_list(8).push_back(make_rule(u"a", u""));
    table.prune();
    ASSERT_EQ(table.general_list().size(), 1u);
    EXPECT_EQ(table.general_list()[0].note, "kept for its note");
    EXPECT_EQ(table.find_list(7), nullptr);
    EXPECT_NE(table.find_list(8), nullptr);
    table.general_list().clear();
    table.prune();
    // The general list stays even when empty, unlike the pair lists.
    EXPECT_NE(table.find_list(0), nullptr);
}

TEST(RegexRuleTable, AppendMovesTheRecord) {
    CRegexRuleTable::RULE_LIST list;
    RULE_ROW record = make_rule(u"\\d+", u"n", 0, "c", "n");
    // The record is taken from the caller's variable, which is left with an empty pattern and no
    // compiled form and must be filled again before reuse.
    append_rule(list, record);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].compiled, nullptr);
    EXPECT_EQ(list[0].category, "c");
    EXPECT_TRUE(record.pattern.empty());
    EXPECT_EQ(record.compiled, nullptr);
}

TEST(RegexRuleMatching, TargetsExpandLikeEcmaScriptReplacements) {
    struct Case {
        std::u16string pattern;
        std::u16string target;
        std::vector<std::string> terms;
    };
    // The sentence "ab 12 cd 345 ef".
    const std::vector<Case> cases = {
        {u"\\d+", u"", {"12<-12", "345<-345"}},
        {u"(\\d)(\\d+)", u"<$2|$1>", {"<2|1><-12", "<45|3><-345"}},
        {u"\\d+", u"[$&]", {"[12]<-12", "[345]<-345"}},
        {u"\\d+", u"$`", {" cd <-345", "ab <-12"}},
        {u"\\d+", u"$'", {" cd 345 ef<-12", " ef<-345"}},
        {u"\\d+", u"$$1 $", {"$1 $<-12", "$1 $<-345"}},
        {u"(\\d)", u"$0$9$x", {"$0$9$x<-1", "$0$9$x<-2", "$0$9$x<-3", "$0$9$x<-4", "$0$9$x<-5"}},
        {u"(\\d)(\\d)", u"$12", {"12<-12", "32<-34"}},
        {u"(a)?b", u"[$1]", {"[a]<-ab"}},
        {u"x?", u"", {}},
        {u"\\bc", u"C", {"C<-c"}},
        {u"^\\w+", u"", {"ab<-ab"}},
    };
    const std::u16string sentence = u"ab 12 cd 345 ef";
    for (const Case& c : cases) {
        CRegexRuleTable::RULE_LIST list;
        list.push_back(make_rule(c.pattern, c.target));
        // A pattern that failed to compile would also add no term, so this check keeps the row
        // expecting none from passing for the wrong reason.
        ASSERT_NE(list[0].compiled, nullptr) << wide_to_utf8(c.pattern);
        CDynamicDictionaryDatabase terms;
        EXPECT_EQ(apply_regex_rules(list, terms, sentence), !c.terms.empty()) << wide_to_utf8(c.pattern);
        EXPECT_EQ(terms_of(terms), c.terms) << wide_to_utf8(c.pattern) << " " << wide_to_utf8(c.target);
    }
}

TEST(RegexRuleMatching, BrokenAndExhaustingRulesAreSkippedAndOthersStillRun) {
    CRegexRuleTable::RULE_LIST list;
    list.push_back(make_rule(u"(", u"never"));
    list.push_back(make_rule(u"", u"never"));
    // Forty letters a can be split into "a" and "aa" in over 165 million ways, and none reaches a
    // c. Matching has to give up on this rule without ending the loop, so that the rule for b
    // still adds its term.
    list.push_back(make_rule(u"(a|aa)*c", u"never"));
    list.push_back(make_rule(u"b", u"B"));
    CDynamicDictionaryDatabase terms;
    const std::u16string sentence = std::u16string(40, u'a') + u"b";
    EXPECT_TRUE(apply_regex_rules(list, terms, sentence));
    EXPECT_EQ(terms_of(terms), std::vector<std::string>{"B<-b"});
    CDynamicDictionaryDatabase none;
    EXPECT_FALSE(apply_regex_rules(list, none, u"zzz"));
    EXPECT_TRUE(none.entries.empty());
}

TEST(RegexRuleMatching, NonTranslatableNeedsAWholeMatchOfARuleWithoutTarget) {
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"\\d+", u""));
    table.general_list().push_back(make_rule(u"[A-Z]+", u"letters"));
    table.insert_list(regex_direction_key(2, 1)).push_back(make_rule(u"v\\d", u""));
    struct Case {
        std::u16string text;
        std::uint16_t source;
        std::uint16_t target;
        bool expected;
    };
    // "12345 apples" fails because only part of it matches, and "ABC" because its rule has a
    // target. The rule for "v2" counts only in the direction 2 to 1, not in the reverse one nor
    // for 0, 0. Empty text is never reported as non-translatable.
    const Case cases[] = {
        {u"12345", 0, 0, true},   {u"12345 apples", 0, 0, false}, {u"ABC", 2, 1, false},
        {u"v2", 2, 1, true},      {u"v2", 1, 2, false},           {u"v2", 0, 0, false},
        {u"", 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_non_translatable(table, c.text, c.source, c.target), c.expected) << wide_to_utf8(c.text);
}

TEST(RegexRuleMatching, PairListFollowsTheGeneralList) {
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"\\d+", u"n"));
    table.insert_list(regex_direction_key(2, 1)).push_back(make_rule(u"cat", u"猫"));
    CDynamicDictionaryDatabase terms;
    const std::lock_guard lock(table.mutex);
    // Both calls add to the same terms, so the second keeps what the first found.
    apply_regex_rules(table.general_list(), terms, u"3 cat");
    apply_regex_rules(*table.find_list(regex_direction_key(2, 1)), terms, u"3 cat");
    EXPECT_EQ(terms_of(terms), (std::vector<std::string>{"n<-3", "猫<-cat"}));
}

// Workers test sentences while the window thread edits the rules under the mutex.
TEST(RegexRuleMatching, WorkersRunWhileAnotherThreadEdits) {
    CRegexRuleTable table;
    table.general_list().push_back(make_rule(u"\\d+", u""));
    std::atomic<bool> stop = false;
    std::vector<std::thread> workers;
    std::atomic<int> answers = 0;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                CDynamicDictionaryDatabase terms;
                {
                    // The list is passed by reference and the other thread changes it, so the
                    // mutex must be held for the whole call.
                    const std::lock_guard lock(table.mutex);
                    apply_regex_rules(table.general_list(), terms, u"12 and 34");
                }
                // This takes the table itself and is called after the lock's scope has ended,
                // unlike apply_regex_rules above.
                if (is_non_translatable(table, u"42", 0, 0)) ++answers;
            }
        });
    }
    // Each round leaves the table as it found it. Keys start at 1 because 0 is the general list;
    // prune drops the empty pair list but keeps the rule for "and", which is still last when
    // pop_back removes it. The digit rule the workers depend on therefore stays throughout.
    for (int round = 0; round < 200; ++round) {
        const std::lock_guard lock(table.mutex);
        table.general_list().push_back(make_rule(u"and", u"与"));
        table.insert_list(static_cast<std::uint32_t>(round + 1));
        table.prune();
        table.general_list().pop_back();
    }
    while (answers == 0) std::this_thread::yield();
    // Stopping only after a first positive answer guarantees that a worker really ran. The threads
    // use local variables by reference, so they must be joined before the function returns.
    stop = true;
    for (std::thread& worker : workers) worker.join();
}

}  // namespace
}  // namespace qelt

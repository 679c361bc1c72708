/*
 * Follows segment rules from pattern text to moved sentence starts, and from the rule store to its
 * file and back. compile_rule_list prepares the patterns and apply_rule_list edits a vector of
 * byte offsets with them, while the image tests work on a local SEGMENT_RULE_STORE. The save, load
 * and threading tests go through set_segment_rules, whose rules belong to the whole process and
 * outlive a test. Those tests therefore use different language ids, and the threading test clears
 * its rules at the end.
 */
#include "text/segment_rules.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "testing/test_home.h"
#include "text/language_support.h"

namespace qelt {
namespace {

// Takes error_flags last, unlike SEGMENT_RULE, so that most rules need just a verdict and a
// pattern: 1 puts a sentence start at the end of the match, 0 removes the one there.
SEGMENT_RULE rule(int break_sentence, std::u16string match, std::u16string following = {}, int error_flags = 0) {
    return SEGMENT_RULE{break_sentence, error_flags, std::move(match), std::move(following)};
}

TEST(SegmentRules, RulesMoveSentenceStarts) {
    struct Case {
        const char* name;
        std::vector<SEGMENT_RULE> rules;
        std::string text;
        std::vector<size_t> starts;
        std::vector<size_t> expected;
    };
    // A start is the end of a match: in one;two the semicolon is byte 3, so the start is 4.
    // Matching counts UTF-16 units and the result is converted: in 中文;中文 the match ends at unit 3,
    // which is byte 3 + 3 + 1 = 7. Two rules compete only where they decide the same offset, as ;
    // and e; both do at 4.
    const Case cases[] = {
        {"break after a semicolon", {rule(1, u";")}, "one;two", {0}, {0, 4}},
        {"the following pattern decides after the match", {rule(1, u";", u"t")}, "one;two", {0}, {0, 4}},
        {"no break where the following pattern fails", {rule(1, u";", u"x")}, "one;two", {0}, {0}},
        {"each search starts one match length further", {rule(1, u"^A")}, "AAx", {0}, {0, 1, 2}},
        {"UTF-16 positions become byte offsets", {rule(1, u";")}, "中文;中文", {0}, {0, 7}},
        {"a character above U+FFFF counts two units", {rule(1, u";")}, "\xF0\x9F\x98\x80;x", {0}, {0, 5}},
        {"no-break rule removes a start", {rule(0, u"Mr\\. ")}, "Mr. Smith", {0, 4}, {0}},
        {"no-break rule where there is no start", {rule(0, u";")}, "one;two", {0}, {0}},
        {"the later rule decides a position", {rule(1, u";"), rule(0, u"e;")}, "one;two", {0}, {0}},
        {"the later rule decides, other order", {rule(0, u"e;"), rule(1, u";")}, "one;two", {0}, {0, 4}},
        {"an empty match has no effect", {rule(1, u"", u";")}, "one;two", {0}, {0}},
        {"an invalid pattern is skipped, the others apply", {rule(1, u"(;"), rule(1, u"w")}, "one;two", {0}, {0, 6}},
        {"an invalid following pattern skips the rule", {rule(1, u";", u"[")}, "one;two", {0}, {0}},
        {"a pattern matching nothing long ends the rule", {rule(1, u"x*")}, "one", {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto compiled = compile_rule_list(c.rules);
        // The vector is edited in place, so the constant case is copied.
        std::vector<size_t> starts = c.starts;
        apply_rule_list(*compiled, starts, c.text);
        EXPECT_EQ(starts, c.expected);
    }
}

TEST(SegmentRules, LettersBoundariesAndSpacesAreThoseOfEveryScript) {
    struct Case {
        const char* name;
        SEGMENT_RULE rule;
        std::string text;
        std::vector<size_t> starts;
        std::vector<size_t> expected;
    };
    // The next search starts one match length after the previous search start, not after the
    // match. For ^c|x the first search, from unit 0, finds x and gives byte 6. The next would
    // start at unit 1, inside the surrogate pair, and moves on to unit 2, where ^c matches and
    // gives byte 5.
    const Case cases[] = {
        {"a Cyrillic abbreviation after a space", rule(0, u"\\bг\\. "), "Он живёт в г. Тверь.", {0, 23}, {0}},
        {"no boundary inside a Cyrillic word", rule(0, u"\\bг\\. "), "Съели пирог. Тверь", {0, 23}, {0, 23}},
        {"a Cyrillic word", rule(1, u"^\\w+"), "Привет мир", {0}, {0, 12}},
        {"a German word", rule(1, u"^\\w+"), "Grüße aus", {0}, {0, 7}},
        {"an accented word between boundaries", rule(1, u"\\bcafé\\b"), "un café noir", {0}, {0, 8}},
        {"an accented letter goes on with the word", rule(1, u"\\bcafé\\b"), "des cafés", {0}, {0}},
        {"case matters", rule(1, u"Ж"), "жЖ", {0}, {0, 4}},
        {"a no-break space", rule(1, u"\\.\\s"), "Nr.\u00A0Fünf", {0}, {0, 5}},
        {"an ideographic space", rule(1, u"。\\s"), "终。\u3000再", {0}, {0, 9}},
        {"Chinese characters are word characters", rule(1, u"^\\w+"), "中文 abc", {0}, {0, 6}},
        {"Japanese words and an ideographic space", rule(1, u"^\\w+\\s"), "日本\u3000語", {0}, {0, 9}},
        {"a character above U+FFFF is one character", rule(1, u"^."), "\xF0\xA0\x80\x80x", {0}, {0, 4, 5}},
        {"a search never starts inside a character", rule(1, u"^c|x"), "\xF0\xA0\x80\x80" "cx", {0}, {0, 5, 6}},
        {"a lone surrogate in the text", rule(1, u";"), "a;b\xED\xA0\x80", {0}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto compiled = compile_rule_list({c.rule});
        // An invalid pattern is dropped silently, and a case that expects no change would then
        // pass without testing anything.
        ASSERT_EQ(compiled->size(), 1u);
        std::vector<size_t> starts = c.starts;
        apply_rule_list(*compiled, starts, c.text);
        EXPECT_EQ(starts, c.expected);
    }
}

TEST(SegmentRules, ASearchTheEngineGivesUpOnEndsOnlyItsRule) {
    // After the first decision the search backtracks without end over the run of a's: the engine
    // gives up, the decision found before stands and the next rule still applies.
    const auto compiled = compile_rule_list({rule(1, u"x;|(a+)+b"), rule(1, u"c")});
    // The a's can be divided among the nested repeats in exponentially many ways, and no b follows
    // to end the search. The second rule's match ends at 2 + 300 + 1 = 303, the length of the
    // text, and a start there is kept.
    const std::string text = "x;" + std::string(300, 'a') + "c";
    std::vector<size_t> starts{0};
    apply_rule_list(*compiled, starts, text);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 2, text.size()}));
}

TEST(SegmentRules, CompilationSkipsEmptyAndInvalidRules) {
    // The first rule has an empty match and the second an unclosed group. The other two keep their
    // order, so index 0 is the rule for a and index 1 the rule for c.
    const auto compiled = compile_rule_list({rule(1, u""), rule(1, u"(", u""), rule(0, u"a", u"b"), rule(1, u"c")});
    ASSERT_EQ(compiled->size(), 2u);
    EXPECT_EQ((*compiled)[0].break_sentence, 0);
    // A rule with a following pattern carries a second expression for the match alone; without a
    // following pattern it stays null.
    EXPECT_NE((*compiled)[0].match_only, nullptr);
    EXPECT_EQ((*compiled)[1].match_only, nullptr);
}

TEST(SegmentRuleFile, ImageIsByteExact) {
    // Language 6 has an empty list because writing and reading treat it differently: the writer
    // stores its id with a count of 0, the reader leaves it out.
    const SEGMENT_RULE_STORE store = {
        {2, {rule(1, u";", u"", 2), rule(0, u"Mr\\.", u" ")}},
        {6, {}},
    };
    std::string expected = "SEGM";
    append_u16(expected, 2);
    append_u16(expected, 2);
    append_u16(expected, 2);
    // One word holds both flags: error_flags 2 in the high byte, break_sentence 1 in the low byte.
    append_u16(expected, 0x0201);
    append_wide_string(expected, u";");
    append_wide_string(expected, u"");
    append_u16(expected, 0x0000);
    append_wide_string(expected, u"Mr\\.");
    append_wide_string(expected, u" ");
    append_u16(expected, 6);
    append_u16(expected, 0);
    const std::string image = write_segment_rule_image(store);
    EXPECT_EQ(image, expected);

    SEGMENT_RULE_STORE loaded;
    EXPECT_TRUE(read_segment_rule_image(loaded, image));
    EXPECT_EQ(loaded, (SEGMENT_RULE_STORE{{2, store.at(2)}})) << "an empty list is not stored";
    // Written again, the image lacks the last 4 bytes, the id and zero count of language 6, and
    // the language count at offset 4 drops from 2 to 1. The length 2 is passed because the
    // replacement contains a zero byte.
    EXPECT_EQ(write_segment_rule_image(loaded), image.substr(0, image.size() - 4).replace(4, 2, "\x01\x00", 2));
}

TEST(SegmentRuleFile, DamagedImagesLoadWhatIsComplete) {
    // The header announces two languages but only language 3 follows, so a case can append a
    // damaged second entry.
    std::string one_language = "SEGM";
    append_u16(one_language, 2);
    append_u16(one_language, 3);
    append_u16(one_language, 1);
    append_u16(one_language, 1);
    append_wide_string(one_language, u"a");
    append_wide_string(one_language, u"");
    // Here the second entry is complete and names language 3 again, with a different rule.
    std::string repeated = one_language;
    append_u16(repeated, 3);
    append_u16(repeated, 1);
    append_u16(repeated, 0);
    append_wide_string(repeated, u"b");
    append_wide_string(repeated, u"");

    // Language 9 occurs in no image, so finding it afterwards means that the reader did not touch
    // the store.
    const SEGMENT_RULE_STORE untouched = {{9, {rule(1, u"x")}}};
    struct Case {
        const char* name;
        std::string image;
        bool result;
        SEGMENT_RULE_STORE expected;
    };
    // The first three images fail at the magic or the language count, and the store keeps its old
    // contents. Past that point the old contents are replaced even if the result is false, and
    // every language read completely stays. Literals with zero bytes need an explicit length, or
    // the string would end at the first one.
    const Case cases[] = {
        {"magic alone", "SEGM", false, untouched},
        {"magic and one byte", std::string("SEGM\x01", 5), false, untouched},
        {"foreign magic", std::string("SEGN\x00\x00", 6), false, untouched},
        {"no languages", std::string("SEGM\x00\x00", 6), true, {}},
        {"second language cut off", one_language + std::string("\x07\x00\x01", 3), false, {{3, {rule(1, u"a")}}}},
        {"a rule count the file cannot hold", one_language + std::string("\x07\x00\xFF\xFF", 4), false,
         {{3, {rule(1, u"a")}}}},
        {"second language says 2 but holds one", one_language.replace(4, 2, "\x02\x00", 2), false,
         {{3, {rule(1, u"a")}}}},
        {"a later entry of a language replaces the earlier", repeated.replace(4, 2, "\x02\x00", 2), true,
         {{3, {rule(0, u"b")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEGMENT_RULE_STORE store = untouched;
        EXPECT_EQ(read_segment_rule_image(store, c.image), c.result);
        EXPECT_EQ(store, c.expected);
    }
}

TEST(SegmentRuleFile, SaveWritesOnlyChangesAndLoadReadsThemBack) {
    testing::TestHome home;
    const auto file = home.path() / ".qelt" / "segment.rule";
    ASSERT_FALSE(load_segment_rules());  // no file: the change flag is cleared
    EXPECT_EQ(save_segment_rules(), "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";

    const std::vector<SEGMENT_RULE> rules = {rule(1, u"；"), rule(0, u"No\\.", u" \\d")};
    // Setting rules marks a change, so the next save has something to write.
    set_segment_rules(rules, 7);
    std::vector<SEGMENT_RULE> read_back;
    get_segment_rules(read_back, 7);
    EXPECT_EQ(read_back, rules);
    // The support's compiled list follows the new rules at once, without a save or load.
    EXPECT_EQ(get_language_support(7)->segment_rules()->size(), 2u);
    ASSERT_EQ(save_segment_rules(), "");
    const std::string image = testing::read_file_bytes(file);
    EXPECT_EQ(image.substr(0, 4), "SEGM");

    // This change is not saved, so the load below has to bring the two rules back from the file.
    set_segment_rules({}, 7);
    get_segment_rules(read_back, 7);
    EXPECT_TRUE(read_back.empty());
    ASSERT_TRUE(load_segment_rules());
    get_segment_rules(read_back, 7);
    EXPECT_EQ(read_back, rules);
    // read_back still holds two rules, so an empty result shows that the call clears its output.
    get_segment_rules(read_back, 1);
    EXPECT_TRUE(read_back.empty());
}

TEST(SegmentRuleFile, AFailedSaveKeepsTheChangeForTheNextSave) {
    testing::TestHome home;
    // A folder where the file belongs: the rename fails, whoever runs the test.
    std::filesystem::create_directories(home.path() / ".qelt" / "segment.rule" / "x");
    set_segment_rules({rule(1, u";")}, 8);
    const std::filesystem::path file = home.path() / ".qelt" / "segment.rule";
    EXPECT_EQ(save_segment_rules(), "无法保存文件“" + file.string() + "”：" + std::strerror(EISDIR))
        << "the window shows the file and the system's reason";
    // No rule is set again after the folder is gone, so the file can appear only if the failed
    // save left the change pending.
    std::filesystem::remove_all(home.path() / ".qelt" / "segment.rule");
    EXPECT_EQ(save_segment_rules(), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / ".qelt" / "segment.rule"));
}

// Readers must see either the old list or the new one as a whole. The text has two semicolons, so
// an empty list leaves 1 start and the semicolon rule makes 3; a count of 2 would mean a rule
// applied halfway.
TEST(SegmentRules, ReplacingRulesWhileOtherThreadsApplyThemIsSafe) {
    CLanguageSupport& support = *get_language_support(0);
    std::atomic<bool> stop = false;
    std::vector<std::thread> readers;
    for (int k = 0; k < 3; ++k) {
        readers.emplace_back([&] {
            std::vector<size_t> starts;
            while (!stop) {
                // An empty list removes nothing, so without this reset the three starts of an
                // earlier round would remain.
                starts.assign(1, 0);
                support.apply_segment_rules(starts, "one;two;three");
                ASSERT_TRUE(starts.size() == 1 || starts.size() == 3);
            }
        });
    }
    // Odd passes set the rule and even ones clear it.
    for (int k = 0; k < 200; ++k)
        set_segment_rules(k % 2 ? std::vector<SEGMENT_RULE>{rule(1, u";")} : std::vector<SEGMENT_RULE>{}, 0);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    // The last pass, k = 199, leaves the semicolon rule set, and the default support is shared
    // with other tests.
    set_segment_rules({}, 0);
}

// Supplies only the sentence starts, so that get_sentences of the base class can be tested with
// offsets that are easy to predict.
class CLineSplitter final : public CLanguageSupport {
public:
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text, bool) const override {
        starts.assign(1, 0);
        // The bound leaves out the last character, so a newline at the very end does not open an
        // empty sentence.
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] == '\n')
                starts.push_back(k + 1);
        }
        if (text.empty())
            starts.clear();
        return starts.size();
    }
};

TEST(GetSentences, PiecesAreViewsTrimmedOnRequest) {
    const CLineSplitter splitter;
    // The starts are 0, 6 and 8. Trimming empties the middle piece, \r\n, which is then dropped,
    // leaving two.
    const std::string text = "  A.\r\n\r\nB.";
    std::vector<std::string_view> pieces{"stale"};
    EXPECT_EQ(splitter.get_sentences(pieces, text, true), 2u);
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"A.", "B."}));
    // The trimmed piece still points into text, past the two spaces, so the text must outlive the
    // pieces.
    EXPECT_EQ(pieces[0].data(), text.data() + 2);
    EXPECT_EQ(splitter.get_sentences(pieces, text, false), 3u);
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"  A.\r\n", "\r\n", "B."}));
    EXPECT_EQ(splitter.get_sentences(pieces, "", false), 0u);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(splitter.get_sentences(pieces, "one", false), 1u);
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"one"}));
}

}  // namespace
}  // namespace qelt

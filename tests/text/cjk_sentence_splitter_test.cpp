/*
 * Checks where sentences begin in Chinese, Japanese and Korean text, and what the Chinese language
 * support answers on top of that. Expected starts are byte offsets into UTF-8, where a Chinese
 * character, a kana, a Hangul syllable or a full-width mark takes 3 bytes and an ASCII character
 * takes 1. The tables go through expect_splits, which calls the splitter directly; the last test
 * goes through CChineseSupport, where segmentation rules change the splitter's result.
 */
#include "text/cjk_sentence_splitter.h"

#include <gtest/gtest.h>

#include "text/chinese_support.h"

namespace qelt {
namespace {

struct Case {
    const char* name;
    std::string text;
    bool break_at_line_breaks;
    std::vector<size_t> starts;
};

void expect_splits(CJK_LANGUAGE language, const Case* cases, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        // The 99 shows that the splitter replaces the list. The returned number has to equal the
        // size of the new list.
        std::vector<size_t> starts{99};
        EXPECT_EQ(split_cjk_sentences(starts, c.text, c.break_at_line_breaks, language), c.starts.size());
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(ChineseSentences, SplitAsChineseIsWritten) {
    // A start is the offset behind the mark and whatever is taken in with it. In "你好。世界。" the
    // first stop ends at 3 * 3 = 9; the last one ends at the end of the text, where no sentence
    // begins. A straight quote looks the same opening and closing, so the number of quotes before
    // it decides: after one it closes and is taken in (6 + 1 + 3 + 3 + 1 = 14), after none it
    // opens the next sentence.
    const Case cases[] = {
        {"empty text", "", false, {}},
        {"no sentence mark", "你好", false, {0}},
        {"the last full stop adds no start", "你好。世界。", false, {0, 9}},
        {"full-width marks fold and run together", "真的？！你", false, {0, 12}},
        {"a curly closing quote is always taken in", "他说：“好。”然后", false, {0, 21}},
        {"a straight quote after an odd count is taken in", "他说\"好。\"然后", false, {0, 14}},
        {"a straight quote after an even count stays out", "好。\"然后", false, {0, 6}},
        {"a straight quote before a space is taken in", "好。\" 然后", false, {0, 7}},
        {"the space after a full stop begins the next sentence", "好。 再见", false, {0, 6}},
        {"line breaks end sentences when asked", "第一行\n第二行", true, {0, 10}},
        {"line breaks are text otherwise", "第一行\n第二行", false, {0}},
        {"a breaking line feed stays with the sentence", "好。\n再见", true, {0, 7}},
        {"without breaking, the break falls before the line feed", "好。\n再见", false, {0, 6}},
        {"two line feeds are one break", "好\n\n再", true, {0, 5}},
        {"a second full stop is a sentence of its own", "好。。再见", false, {0, 6, 9}},
        {"full stops at the end stay together", "好。。", false, {0}},
        {"a full-width bracket is always taken in", "好。）再", false, {0, 9}},
        {"a white corner bracket is always taken in", "好。』再", false, {0, 9}},
        {"a corner bracket is not a Chinese closing mark", "好。」再", false, {0, 6}},
        {"an ASCII full stop ends no Chinese sentence", "好.再", false, {0}},
        {"malformed UTF-8 gives nothing", "好。\xE4", false, {}},
    };
    expect_splits(CJK_LANGUAGE::chinese, cases, std::size(cases));
}

TEST(JapaneseSentences, EllipsisAndCornerBrackets) {
    // A closing corner bracket depends on an earlier opening one: "「はい。」" runs to 3 + 6 + 3 + 3 =
    // 15, while without the opening bracket the break stays at 9, before the bracket.
    const Case cases[] = {
        {"ideographic full stop", "はい。いいえ", false, {0, 9}},
        {"three full stops end a sentence", "はい...いいえ", false, {0, 9}},
        {"two full stops do not", "はい..いいえ", false, {0}},
        {"a closing corner bracket after an opened one is taken in", "「はい。」次", false, {0, 15}},
        {"a closing corner bracket without an opened one stays out", "はい。」次", false, {0, 9}},
    };
    expect_splits(CJK_LANGUAGE::japanese, cases, std::size(cases));
}

TEST(KoreanSentences, FullStopsButNotDecimalPoints) {
    // The full stop in "3.14" stands before a digit and ends nothing, while "네. " ends at 3 + 1 =
    // 4 and the space begins the next sentence.
    const Case cases[] = {
        {"full stop", "네. 좋아", false, {0, 4}},
        {"decimal point", "3.14 좋아", false, {0}},
        {"ideographic full stop ends nothing", "네。좋아", false, {0}},
        {"question marks run together", "뭐?! 네", false, {0, 5}},
    };
    expect_splits(CJK_LANGUAGE::korean, cases, std::size(cases));
}

TEST(ChineseSupport, AnswersForTheLanguage) {
    const CChineseSupport support;
    // Letter case is ignored but the rest must match exactly: neither the bare "zh" nor a code
    // with a trailing space is accepted.
    const std::pair<const char*, bool> codes[] = {
        {"ZH-CN", true}, {"zh-cn", true}, {"zh-chs", true}, {"ZH-CHS", true},
        {"zh-CN", true}, {"Zh-Chs", true}, {"zh", false}, {"ZH-CN ", false}, {"zh-TW", false}, {"", false},
    };
    for (const auto& [code, matches] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(support.matches_language_code(code), matches);
    }
    EXPECT_EQ(support.wraps_at_word_boundaries(), 0);
    EXPECT_FALSE(support.uses_spaces_between_words());
    EXPECT_EQ(support.get_word_char_class(), nullptr);
    std::set<std::string> forms;
    support.get_word_forms(forms, "中文");
    EXPECT_EQ(forms, std::set<std::string>{"中文"});
}

TEST(ChineseSupport, SegmentationRulesHaveTheLastWord) {
    CChineseSupport support;
    // A rule with 1 in front adds a break where its pattern matches, one with 0 takes a break
    // away. The splitter alone would start a sentence at 12, behind "。"; the rules remove that
    // start and add one at 6, behind "；".
    support.compile_segment_rules({SEGMENT_RULE{1, 0, u"；", u""}, SEGMENT_RULE{0, 0, u"。", u""}});
    std::vector<size_t> starts;
    EXPECT_EQ(support.split_sentences(starts, "甲；乙。丙", false), 2u);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 6}));
    EXPECT_EQ(support.split_sentences(starts, "", false), 0u);
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace qelt

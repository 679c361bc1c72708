/*
 * Checks how a translation is compared with a suggested one: both texts are split into words,
 * neighbouring differing runs are merged, and the runs are turned into spans to mark in each text.
 * The tests go from the whole comparison down to run merging and word ranges, and end with the
 * object that reuses its result for unchanged texts. Spans are half-open byte offsets into the
 * text as the editor holds it, so tags, blanks and multi-byte characters before a word move its
 * span.
 */
#include "editor/review_comparison.h"

#include <gtest/gtest.h>

#include "editor/tagged_test_processor.h"

namespace qelt {
namespace {

using SPANS = std::vector<std::pair<int, int>>;

// Marks of one indicator, or none.
DIFF_MARKS marks(SPANS changed, SPANS one_side = {}) {
    // An empty span list adds no key: the results are compared as maps, and an indicator with an
    // empty list would not equal an absent one.
    DIFF_MARKS result;
    if (!changed.empty()) result[DIFF_CHANGED_INDICATOR] = std::move(changed);
    if (!one_side.empty()) result[DIFF_ONE_SIDE_INDICATOR] = std::move(one_side);
    return result;
}

// `count` words "w w …", every `changed_every`-th one "x" instead.
std::string repeated_words(int count, int changed_every = 0) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += changed_every > 0 && i % changed_every == 0 ? 'x' : 'w';
    }
    return text;
}

TEST(ReviewComparison, MarksOfTranslationAndSuggestion) {
    struct Case {
        const char* name;
        std::string target;  // tag characters in brackets
        std::string suggestion;
        DIFF_MARKS target_marks;
        DIFF_MARKS suggestion_marks;
    };
    const Case cases[] = {
        {"a replaced word", "the cat sat", "the dog sat", marks({{4, 7}}), marks({{4, 7}})},
        {"an inserted word", "the cat sat", "the big cat sat", {}, marks({}, {{4, 7}})},
        {"a deleted word", "the big cat sat", "the cat sat", marks({}, {{4, 7}}), {}},
        {"an equal word keeps two changes apart", "a b c d e", "a x c y e", marks({{2, 3}, {6, 7}}),
         marks({{2, 3}, {6, 7}})},
        {"a deletion next to a replacement joins it", "a b c d", "a x d", marks({{2, 5}}), marks({{2, 3}})},
        {"an insertion next to a replacement joins it", "a x d", "a b c d", marks({{2, 3}}), marks({{2, 5}})},
        {"the same texts mark nothing", "the cat sat", "the cat sat", {}, {}},
        {"tags left out, positions of the editor", "[{b}]the cat[{/b}] sat", "the dog sat", marks({{7, 10}}),
         marks({{4, 7}})},
        {"the suggestion's own blanks count", "the cat sat", "  the dog sat\n", marks({{4, 7}}), marks({{6, 9}})},
        {"an empty suggestion", "the cat sat", " \t", {}, {}},
        {"an empty translation", "", "the dog sat", {}, {}},
        {"a translation of tags only", "[{b}{/b}]", "the dog sat", {}, {}},
        {"Chinese words", "我们看到猫。", "我们看到狗。", marks({{12, 15}}), marks({{12, 15}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // marked_text drops the square brackets but keeps the tag characters, so in "{b}the
        // cat{/b} sat" the word "cat" starts at 3 + 4 = 7. In the Chinese case four characters of
        // three bytes come first, giving 12 to 15. Offsets in the suggestion count its leading
        // blanks, though these are not marked themselves.
        const DIFF_RESULT result = compare_with_suggestion(testing::marked_text(c.target), c.suggestion);
        EXPECT_EQ(result.target, c.target_marks);
        EXPECT_EQ(result.suggestion, c.suggestion_marks);
    }
}

TEST(ReviewComparison, NeighbouringRunsMerge) {
    using K = WORD_DIFF_KIND;
    struct Case {
        const char* name;
        std::vector<K> kinds;  // each run one word on the sides it has
        std::vector<K> merged;
    };
    const Case cases[] = {
        {"deletion then replacement", {WORD_DIFF_DELETED, WORD_DIFF_CHANGED}, {WORD_DIFF_CHANGED}},
        {"insertion then replacement", {WORD_DIFF_INSERTED, WORD_DIFF_CHANGED}, {WORD_DIFF_CHANGED}},
        {"replacement then anything", {WORD_DIFF_CHANGED, WORD_DIFF_INSERTED, WORD_DIFF_DELETED, WORD_DIFF_CHANGED},
         {WORD_DIFF_CHANGED}},
        {"deletion then insertion stay", {WORD_DIFF_DELETED, WORD_DIFF_INSERTED}, {WORD_DIFF_DELETED, WORD_DIFF_INSERTED}},
        {"an equal run between", {WORD_DIFF_CHANGED, WORD_DIFF_EQUAL, WORD_DIFF_DELETED},
         {WORD_DIFF_CHANGED, WORD_DIFF_EQUAL, WORD_DIFF_DELETED}},
        {"equal runs alone", {WORD_DIFF_EQUAL, WORD_DIFF_EQUAL}, {WORD_DIFF_EQUAL, WORD_DIFF_EQUAL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WORD_DIFF_RUN> runs;
        std::uint64_t old_position = 0, new_position = 0;
        for (const K kind : c.kinds) {
            // A deletion has no word on the new side and an insertion none on the old, so only the
            // other side's position advances. Deleted then changed gives old words 0 and 1 against
            // new word 0, and the merged run must cover two old words and one new.
            const std::uint64_t old_count = kind == WORD_DIFF_INSERTED ? 0 : 1;
            const std::uint64_t new_count = kind == WORD_DIFF_DELETED ? 0 : 1;
            runs.push_back({new_count, new_position, old_count, old_position, kind});
            old_position += old_count;
            new_position += new_count;
        }
        const std::vector<WORD_DIFF_RUN> merged = merge_diff_runs(runs);
        std::vector<K> kinds;
        for (const WORD_DIFF_RUN& run : merged) kinds.push_back(static_cast<K>(run.kind));
        EXPECT_EQ(kinds, c.merged);
        // The merged runs still cover both sequences whole and in order.
        std::uint64_t old_end = 0, new_end = 0;
        for (const WORD_DIFF_RUN& run : merged) {
            EXPECT_EQ(run.old_start, old_end);
            EXPECT_EQ(run.new_start, new_end);
            old_end += run.old_count;
            new_end += run.new_count;
        }
        EXPECT_EQ(old_end, old_position);
        EXPECT_EQ(new_end, new_position);
    }
}

TEST(ReviewComparison, NothingIsComparedAboveTheWordPairLimit) {
    // 1,024 × 1,024 pairs is the limit itself; one word more on a side is past it.
    const std::string target = repeated_words(1024);
    // Every second word differs, at 0, 2 and so on up to 1022, and the equal word between two
    // changes keeps them from merging: 1,024 / 2 = 512 spans.
    const DIFF_RESULT at_limit = compare_with_suggestion(testing::marked_text(target), repeated_words(1024, 2));
    ASSERT_EQ(at_limit.target.count(DIFF_CHANGED_INDICATOR), 1u);
    EXPECT_EQ(at_limit.target.at(DIFF_CHANGED_INDICATOR).size(), 512u);
    const DIFF_RESULT past = compare_with_suggestion(testing::marked_text(target), repeated_words(1025, 2));
    EXPECT_EQ(past, DIFF_RESULT{});
}

TEST(ReviewComparison, WordRangesFollowTheTokensOfTheirCodes) {
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    encode_words(words, scratch, codes, "New  words, here");
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // Ranges hold no blanks, and the comma is a word of its own: after "New" at 0 to 3, two spaces
    // put "words" at 5, the comma follows at 10 without a gap, and "here" begins at 12.
    ASSERT_TRUE(locate_word_ranges("New  words, here", codes, words, ranges));
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {5, 10}, {10, 11}, {12, 16}}));
    // Another text's codes do not fit.
    EXPECT_FALSE(locate_word_ranges("New words here", codes, words, ranges));
    EXPECT_FALSE(locate_word_ranges("New  words, here", {}, words, ranges));
}

TEST(ReviewComparison, UnchangedTextsReuseTheMarks) {
    CSuggestionComparison comparison;
    const STYLED_TEXT target = testing::marked_text("the cat sat");
    const DIFF_RESULT first = comparison.compare(target, "the dog sat");
    // computed() tells real comparisons from reused ones: the repeated call leaves it at 1, the
    // changed suggestion makes it 2 and the changed target 3, so a change of either text must
    // bring new marks.
    EXPECT_EQ(comparison.compare(target, "the dog sat"), first);
    EXPECT_EQ(comparison.computed(), 1u);
    EXPECT_EQ(comparison.compare(target, "the cat sat"), DIFF_RESULT{});
    EXPECT_EQ(comparison.compare(testing::marked_text("the cow sat"), "the cat sat"),
              (DIFF_RESULT{marks({{4, 7}}), marks({{4, 7}})}));
    EXPECT_EQ(comparison.computed(), 3u);
}

}  // namespace
}  // namespace qelt

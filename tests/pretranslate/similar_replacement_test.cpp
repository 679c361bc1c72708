/*
 * Adapts the stored translation of a similar sentence to a new source by carrying over differences
 * such as numbers. The tests go from the finished text down to its parts, which are the diff of
 * word codes, the chain of words common to source and target, and the blocks built from that
 * alignment, and then up to the search through a project's stores. The chain is compared with a
 * slow enumeration of the longest paths on small random input.
 */
#include "pretranslate/similar_replacement.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/task_runner.h"
#include "project/lookup_test_support.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

TEST(SimilarText, AdaptsCopyableDifferencesOnAnchors) {
    struct Case {
        const char* name;
        const char* stored_source;
        const char* stored_target;
        const char* new_source;
        const char* adapted;  // null: no result
    };
    // A change is carried over only if its word can be copied as it is, like a number, a word in
    // capitals or punctuation, and its place in the translation is known. In "Ref 12 34 ok" the
    // new 34 follows 12, which also stands in the translation, so it goes behind that 12. A
    // changed or inserted plain word would need translating and gives no result.
    const Case cases[] = {
        {"changed number", "Invoice 1234 is due", "Rechnung 1234 ist fällig", "Invoice 5678 is due",
         "Rechnung 5678 ist fällig"},
        {"number appended", "Invoice 1234 is due", "Rechnung 1234 ist fällig", "Invoice 1234 is due 99",
         "Rechnung 1234 ist fällig 99"},
        {"number in front", "Invoice 1234 is due", "Rechnung 1234 ist fällig", "7 Invoice 1234 is due",
         "7 Rechnung 1234 ist fällig"},
        {"changed plain word", "Invoice 1234 is due", "Rechnung 1234 ist fällig", "Receipt 1234 is due", nullptr},
        {"number missing from the translation", "Invoice 1234 is due", "Rechnung ist fällig", "Invoice 5678 is due",
         nullptr},
        {"word in capitals", "Call ABC now 5", "Rufen Sie ABC an 5", "Call XYZ now 5", "Rufen Sie XYZ an 5"},
        {"anchored word dropped", "Ref 12 34 ok", "Verweis 12 34 gut", "Ref 12 ok", "Verweis 12 gut"},
        {"number inserted after an anchor", "Ref 12 ok", "Verweis 12 gut", "Ref 12 34 ok", "Verweis 12 34 gut"},
        {"inserted plain word", "Ref 12 ok", "Verweis 12 gut", "Ref 12 new ok", nullptr},
        {"nothing changed", "Ref 12 ok", "Verweis 12 gut", "Ref 12 ok", "Verweis 12 gut"},
        {"punctuation changed", "Done, 5 left.", "Fertig, 5 übrig.", "Done; 5 left.", "Fertig; 5 übrig."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string adapted;
        const bool ok = adapt_similar_text(c.stored_source, c.stored_target, c.new_source, adapted);
        ASSERT_EQ(ok, c.adapted != nullptr) << adapted;
        if (ok) {
            EXPECT_EQ(adapted, c.adapted);
        }
    }
}

TEST(WordDiff, RunsReferToOldAndNewAsPassed) {
    using Runs = std::vector<WORD_DIFF_RUN>;
    // Puts class 1 into the class bits of a code; the word number in the other bits is unchanged,
    // so 2 | number is still word 2.
    constexpr WORD_CODE number = 1u << WORD_CODE_CLASS_SHIFT;
    struct Case {
        std::vector<WORD_CODE> old_codes, new_codes;
        Runs runs;
    };
    // A run lists new length, new start, old length, old start and kind. Taking 2 out of 1 2 3
    // gives {0, 1, 1, 1}, no new word at 1 and one old word at 1. The equal run after it then
    // starts at 1 in the new list and at 2 in the old one.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, {{3, 0, 3, 0, WORD_DIFF_EQUAL}}},
        {{1, 2, 3}, {1, 3}, {{1, 0, 1, 0, WORD_DIFF_EQUAL}, {0, 1, 1, 1, WORD_DIFF_DELETED}, {1, 1, 1, 2, WORD_DIFF_EQUAL}}},
        {{1, 3}, {1, 2, 3}, {{1, 0, 1, 0, WORD_DIFF_EQUAL}, {1, 1, 0, 1, WORD_DIFF_INSERTED}, {1, 2, 1, 1, WORD_DIFF_EQUAL}}},
        {{1, 2 | number, 3}, {1, 4 | number, 3},
         {{1, 0, 1, 0, WORD_DIFF_EQUAL}, {1, 1, 1, 1, WORD_DIFF_CHANGED}, {1, 2, 1, 2, WORD_DIFF_EQUAL}}},
        // The class and separator bits do not make words differ.
        {{1 | WORD_CODE_SEPARATOR}, {1 | number}, {{1, 0, 1, 0, WORD_DIFF_EQUAL}}},
        {{}, {5}, {{1, 0, 0, 0, WORD_DIFF_INSERTED}}},
        {{5}, {}, {{0, 0, 1, 0, WORD_DIFF_DELETED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.old_codes) + " -> " + ::testing::PrintToString(c.new_codes));
        const Runs runs = diff_word_codes(c.old_codes, c.new_codes);
        // Stops the test on a different size, so the loop below cannot index past the expected
        // runs.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], c.runs[i]) << i;
    }
}

using PAIRS = std::vector<std::pair<std::size_t, std::size_t>>;

// The walk the chain stands for: every longest common subsequence walked backwards from its
// last pair, ends and links in ascending order, the first with the most adjacent steps kept.
PAIRS enumerate_best_chain(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target) {
    const std::size_t n = source.size(), m = target.size();
    // length[i][j] is the longest common subsequence of the first i source and first j target
    // words. Row and column 0 stand for empty beginnings and stay 0.
    std::vector<std::vector<std::size_t>> length(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            length[i][j] = source[i - 1] == target[j - 1] ? length[i - 1][j - 1] + 1
                                                          : std::max(length[i - 1][j], length[i][j - 1]);
    const std::size_t total = length[n][m];
    PAIRS best, path;
    int best_count = -1;
    // The length of the longest chain that ends with the pair (i, j): the best of the words before
    // both, plus the pair itself. It holds only where the two words are equal, which the callers
    // check first.
    const auto rank = [&](std::size_t i, std::size_t j) { return length[i][j] + 1; };
    // path runs from the last pair of the chain to the first. Rank 1 means that no pair can come
    // before this one, so the chain is complete and is turned round for counting.
    std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t i, std::size_t j) {
        path.emplace_back(i, j);
        if (rank(i, j) == 1) {
            PAIRS ascending(path.rbegin(), path.rend());
            int count = 0;
            // A step is adjacent when both indexes grow by one: (0, 2), (1, 3) counts 1, while (0,
            // 2), (1, 4) counts 0.
            for (std::size_t k = 1; k < ascending.size(); ++k)
                count += ascending[k].first == ascending[k - 1].first + 1 && ascending[k].second == ascending[k - 1].second + 1;
            // Only a higher count replaces the best chain, so the first one found wins a tie. The
            // start value -1 lets a chain without adjacent steps be taken.
            if (count > best_count) {
                best_count = count;
                best = ascending;
            }
        } else {
            // Tries the equal pairs that lie before this one in both lists and have a rank lower
            // by one. The ascending order decides which of several equally good chains is met
            // first.
            for (std::size_t a = 0; a < i; ++a)
                for (std::size_t b = 0; b < j; ++b)
                    if (source[a] == target[b] && rank(a, b) + 1 == rank(i, j)) walk(a, b);
        }
        path.pop_back();
    };
    if (total == 0) return {};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            if (source[i] == target[j] && rank(i, j) == total) walk(i, j);
    return best;
}

TEST(AnchorChain, AgreesWithTheWalkOverEveryLongestPath) {
    // The fixed seed gives the same rounds on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 8, empty lists included, and stay small because the enumeration
        // grows very fast. With only one to four different words, repeats and ties are frequent.
        std::vector<WORD_CODE> source(random() % 9), target(random() % 9);
        const std::uint32_t alphabet = 1 + random() % 4;
        for (auto& code : source) code = 1 + random() % alphabet;
        for (auto& code : target) code = 1 + random() % alphabet;
        ASSERT_EQ(anchor_chain(source, target), enumerate_best_chain(source, target))
            << ::testing::PrintToString(source) << " / " << ::testing::PrintToString(target);
    }
}

TEST(AnchorChain, RepetitiveLongSentenceAlignsWholly) {
    // Every word equal: the walk would meet an astronomic number of paths.
    const std::vector<WORD_CODE> words(2000, 7);
    // A chain of 2000 pairs over 2000 words can only pair each word with the one at the same
    // position.
    const PAIRS chain = anchor_chain(words, words);
    ASSERT_EQ(chain.size(), 2000u);
    EXPECT_EQ(chain.front(), std::make_pair(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(chain.back(), std::make_pair(std::size_t{1999}, std::size_t{1999}));
}

TEST(AlignmentBlocks, ChainBlocksComeBeforeLeftoverBlocks) {
    SIMILAR_MATCH match;
    CDynamicVocabulyTable words;
    // The codes used below rely on the ids being given in this order from 1: a is 1, b is 2, c is
    // 3 and x is 4.
    for (const char* word : {"a", "b", "c", "x"}) words.get_word_id(word, true);
    // Source a b c x, target c x a b: the chain takes "a b", whose last pair (1, 3) comes before
    // (3, 1) of "c x"; "c x" is left over.
    build_similar_alignment(match.alignment, std::vector<WORD_CODE>{1, 2, 3, 4}, words,
                            std::vector<WORD_CODE>{3, 4, 1, 2}, words);
    build_alignment_blocks(match);
    ASSERT_EQ(match.blocks.size(), 2u);
    EXPECT_EQ(match.blocks[0], (ALIGNMENT_BLOCK{2, 2, 2, 0}));  // smallest last pair: a b at 0..1 -> 2..3
    // "c x" starts at 0 in the target and at 2 in the source. It comes second although it stands
    // first in the target, because it is not part of the chain.
    EXPECT_EQ(match.blocks[1], (ALIGNMENT_BLOCK{2, 0, 2, 2}));
}

struct SimilarProject : ::testing::Test {
    testing::LOOKUP_PROJECT tree;
    CTaskProgress progress;

    // The "(none)" text tells a failed search from an empty translation. The shared progress makes
    // a stop request hold for later calls in the same test.
    std::string adapt(std::string_view source) {
        std::string output;
        return find_similar_translation(*tree.project, source, progress, output) ? output : "(none)";
    }
};

TEST_F(SimilarProject, FirstAdaptablePairInStoreOrderWins) {
    tree.project->memory.add_record(1, "Line 12 of 40", "Zeile 12 von 40", "");
    // "von" and "aus" show which record was used: this one would give "Zeile 13 aus 41".
    tree.project->memory.add_record(2, "Line 12 of 41", "Zeile 12 aus 41", "");
    // This store is reached only for sources that the project's own memory cannot adapt, such as
    // "Page 4".
    tree.deep->memory.add_record(1, "Page 3", "Seite 3", "");
    // The second record is closer (one number changed, not two), but the first comes first.
    EXPECT_EQ(adapt("Line 13 of 41"), "Zeile 13 von 41");
    EXPECT_EQ(adapt("Page 4"), "Seite 4");
    EXPECT_EQ(adapt("Nothing alike"), "(none)");
}

TEST_F(SimilarProject, ReadsMemoryFilesAndReferenceProjects) {
    const testing::TempDir folder;
    testing::add_reference_stores(tree, folder.path());
    // "hello world" is stored in the memory file first, then in the reference project.
    EXPECT_EQ(adapt("hello world"), "memory file");
    // With the memory files gone, the same source is answered by the reference project.
    tree.project->memories.clear();
    EXPECT_EQ(adapt("hello world"), "reference file");
}

TEST_F(SimilarProject, LongSourcesAndStopRequestsFindNothing) {
    tree.project->memory.add_record(0, "x 1", "y 1", "");
    // "x 2" has three characters, so the spaces fill the source to exactly the limit, which is
    // still accepted; one more space is too long. The padding does not show in the adapted text.
    const std::string limit = "x 2" + std::string(SIMILAR_SOURCE_LIMIT - 3, ' ');
    EXPECT_EQ(adapt(limit), "y 2");
    EXPECT_EQ(adapt(limit + " "), "(none)");
    progress.request_stop();
    // Without the stop this source would give "y 3" from the stored pair.
    EXPECT_EQ(adapt("x 3"), "(none)");
}

TEST_F(SimilarProject, ChineseTargetsTakeFullWidthPunctuation) {
    tree.project->target_language = 1;
    tree.project->memory.add_record(0, "Step 1, then 2", "步骤1, 然后2", "");
    // The number is replaced and the comma made full-width, while the space after the comma stays.
    // With the option set below, only the number changes.
    EXPECT_EQ(adapt("Step 3, then 2"), "步骤3， 然后2");
    tree.project->options |= PROJECT_NO_HALF_WIDTH_CONVERSION;
    EXPECT_EQ(adapt("Step 3, then 2"), "步骤3, 然后2");
}

}  // namespace
}  // namespace qelt

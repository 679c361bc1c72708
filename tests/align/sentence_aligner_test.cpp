/*
 * Checks the length cost of a bead and the chains of beads that align_sentences picks by it. The
 * cost tests turn a wanted deviation z into a ratio with ratio_for_z, so one fixed pair of lengths
 * reaches any point of the curve. The alignment tests mostly go through align(), which also checks
 * the returned count, and compare the pairs by value, by their coverage of the rows, or with
 * full_lattice_alignment, a plain dynamic program over the same costs. The last two tests use the
 * dictionary lookup and the advance callback to watch a run from inside: when it stops and what it
 * tells.
 */
#include "align/sentence_aligner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "align/alignment_run.h"
#include "align/sentence_aligner_search.h"
#include "base/task_runner.h"
#include "dictionary_entries.h"
#include "project/dictionary_database.h"

namespace qelt {
namespace {

// The ratio that makes a bead of l1 source bytes and no target bytes have the length difference z.
double ratio_for_z(double z, double l1) { return z * std::sqrt(6.8 * l1 / 2.0) / l1; }

// With no target bytes the deviation is ratio * l1 over sqrt(6.8 * l1 / 2), which ratio_for_z
// solves for the ratio. For z = 4 and 34 bytes the root is about 10.75, the ratio 4 * 10.75 / 34,
// about 1.265, and the cost function gets back 43 / 10.75 = 4.
TEST(GaleChurchCost, FollowsTheLengthFormulaAndNeverFallsForLargerDifferences) {
    struct Case {
        const char* name;
        double z;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"z 4", 4.0, 9.67, 0.01},
        {"z 8", 8.0, 34.25, 0.01},
        {"peak", 8.2, 36.04, 0.02},
        // The normal approximation rounds to 1 here; the cost stays at its largest value.
        {"z 8.3", 8.3, 36.04, 0.02},
        {"z 20", 20.0, 36.04, 0.02},
        {"z 1000", 1000.0, 36.04, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(gale_church_cost(ratio_for_z(c.z, 34.0), 34, 0), c.expected, c.tolerance);
    }
    // A length sum of zero or less would put 0 or a negative number under the square root, so
    // these lengths cost exactly 0 before any division.
    EXPECT_EQ(gale_church_cost(1.0, 0, 0), 0.0);
    EXPECT_EQ(gale_church_cost(0.3, -5, 0), 0.0);
    // z = 0: the approximation is not exact at 0.
    EXPECT_NEAR(gale_church_cost(1.5, 100, 150), -4.8e-8, 1e-9);
    // Starts below the first cost, so the first step passes. Keeping the largest cost so far, not
    // the last one, stops many tiny falls within the tolerance from adding up to a real one.
    double previous = -1.0;
    for (double z = 0.01; z < 12.0; z += 0.01) {
        const double cost = gale_church_cost(ratio_for_z(z, 34.0), 34, 0);
        ASSERT_GE(cost, previous - 1e-6) << "z " << z;
        previous = std::max(previous, cost);
    }
}

TEST(GaleChurchCost, DictionaryCoverageMovesTheDeviationFromTheLargerLengthToThePlainDifference) {
    const double c = 1.25;
    // x = 1 is the plain formula.
    EXPECT_DOUBLE_EQ(gale_church_cost_with_dictionary(c, 80, 90, 1.0), gale_church_cost(c, 80, 90));
    // x = 0 charges the larger of c * l1 and l2 as the deviation.
    const double z = 100.0 / std::sqrt(6.8 * (80 + 90 / c) / 2.0);
    // Here c * l1 = 100 exceeds l2 = 90, and 80 + 90 / 1.25 = 152 under the root gives about 22.7.
    // So z is about 4.4, against 10 / 22.7 = 0.44 for the plain difference. ratio_for_z carries
    // that z back into the plain formula, which makes the expected value independent of the
    // dictionary variant.
    const double expected = gale_church_cost(ratio_for_z(z, 34.0), 34, 0);
    EXPECT_NEAR(gale_church_cost_with_dictionary(c, 80, 90, 0.0), expected, 1e-9);
    // Some coverage lies between; no coverage is ever cheaper than full coverage.
    const double half = gale_church_cost_with_dictionary(c, 80, 90, 0.5);
    // Both bounds are strict: a variant that ignored its coverage argument would return an equal
    // cost and fail here.
    EXPECT_GT(half, gale_church_cost(c, 80, 90));
    EXPECT_LT(half, gale_church_cost_with_dictionary(c, 80, 90, 0.0));
    // Zero lengths cost nothing even without coverage, as in the plain formula.
    EXPECT_EQ(gale_church_cost_with_dictionary(c, 0, 0, 0.0), 0.0);
}

// With the default, empty lookup the lengths and the equality of texts decide alone, which is what
// full_lattice_alignment computes.
std::vector<ALIGNED_PAIR> align(const std::vector<SENTENCE_ROW>& rows, bool merge, bool two_to_two = false,
                                const DICTIONARY_LOOKUP& lookup = {}) {
    std::vector<ALIGNED_PAIR> pairs;
    const std::uint64_t count = align_sentences(pairs, rows, merge, two_to_two, lookup);
    EXPECT_EQ(count, pairs.size());
    return pairs;
}

// Every row's source and target stand in exactly one pair, in order.
void expect_covers_every_row(const std::vector<ALIGNED_PAIR>& pairs, std::size_t rows) {
    // The next row expected on either side. An index of -1 marks a side the bead leaves out, and
    // that side's counter stays: {0, 0, -1, -1} followed by {1, 1, 0, 0} moves the source to 1 and
    // 2, the target to 0 and 1. A failed ASSERT leaves this helper but not the test that called
    // it.
    std::int32_t next_source = 0;
    std::int32_t next_target = 0;
    for (const ALIGNED_PAIR& pair : pairs) {
        if (pair.source_first >= 0) {
            ASSERT_EQ(pair.source_first, next_source);
            next_source = pair.source_last + 1;
        }
        if (pair.target_first >= 0) {
            ASSERT_EQ(pair.target_first, next_target);
            next_target = pair.target_last + 1;
        }
    }
    // Both sides end at the number of rows, also where one has fewer texts, because the empty
    // cells that fill it up are aligned as sentences of length 0.
    EXPECT_EQ(next_source, static_cast<std::int32_t>(rows));
    EXPECT_EQ(next_target, static_cast<std::int32_t>(rows));
}

// The targets have 106 bytes and the sources 36, a ratio of about 2.9. By length alone a 15-byte
// source would then want a target of about 44 bytes, so the identical rows would be charged for 29
// bytes of difference; equal texts have to cost 0 instead.
TEST(AlignSentences, IdenticalRowsPairOneToOneWhateverTheRatio) {
    const std::vector<SENTENCE_ROW> rows = {
        {"The same words.", "The same words."},
        {"Short.", "A translation many times longer than its source sentence, to skew the ratio."},
        {"Again the same.", "Again the same."},
    };
    const std::vector<ALIGNED_PAIR> pairs = align(rows, false);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (ALIGNED_PAIR{0, 0, 0, 0}));
    EXPECT_EQ(pairs[2], (ALIGNED_PAIR{2, 2, 2, 2}));
}

TEST(AlignSentences, ThreeSourcesAgainstFiveTargetsCoverEveryTarget) {
    const std::vector<SENTENCE_ROW> rows = {
        {"First sentence of the text.", "第一句话在这里。"},
        {"A second, somewhat longer sentence of the same text.", "第二句话，比第一句话长一些。"},
        {"The third.", "第三。"},
        {"", "第四句没有原文。"},
        {"", "第五句也没有。"},
    };
    // Without merging, the two surplus targets stand alone or against an empty source; with it
    // they may also join a neighbour. The test fixes no particular chain, just that no row is lost
    // or used twice.
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        const std::vector<ALIGNED_PAIR> pairs = align(rows, merge);
        expect_covers_every_row(pairs, rows.size());
    }
}

TEST(AlignSentences, MergingBeadsOnlyWhenAllowed) {
    // The second source is about as long as the two targets after it together.
    const std::vector<SENTENCE_ROW> rows = {
        {"One sentence here.", "One sentence there."},
        {"This source sentence is exactly twice as long as each.", "A first half sentence ......"},
        {"Last sentence.", "A second half sentence ....."},
        {"", "Last sentences."},
    };
    const std::vector<ALIGNED_PAIR> merged = align(rows, true);
    expect_covers_every_row(merged, rows.size());
    // Source row 1 against target rows 1 and 2. The ratio is 90 / 86, about 1.05, so its 54 bytes
    // predict about 56.5, and the two halves have 28 + 28 = 56.
    EXPECT_NE(std::find(merged.begin(), merged.end(), ALIGNED_PAIR{1, 1, 1, 2}), merged.end());

    // The two-to-two switch must have no effect while merging is off, so both of its values give
    // beads of at most one sentence a side. A side left out passes the comparison too, since its
    // first and last are both -1.
    for (const bool two_to_two : {false, true}) {
        const std::vector<ALIGNED_PAIR> plain = align(rows, false, two_to_two);
        expect_covers_every_row(plain, rows.size());
        for (const ALIGNED_PAIR& pair : plain) {
            EXPECT_EQ(pair.source_first, pair.source_last);
            EXPECT_EQ(pair.target_first, pair.target_last);
        }
    }
}

// Without source bytes the length ratio would divide by zero, and without target bytes it would be
// 0, by which the cost formula divides in turn.
TEST(AlignSentences, NothingOnOneSideIsAFailure) {
    struct Case {
        const char* name;
        std::vector<SENTENCE_ROW> rows;
    };
    const Case cases[] = {
        {"no rows", {}},
        {"no sources", {{"", "一"}, {"", "二"}}},
        {"no targets", {{"One.", ""}}},
        {"nothing", {{"", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a leftover pair, so the empty result shows that a failed alignment clears
        // its output.
        std::vector<ALIGNED_PAIR> pairs = {ALIGNED_PAIR{}};
        EXPECT_EQ(align_sentences(pairs, c.rows, true, false, {}), 0u);
        EXPECT_TRUE(pairs.empty());
    }
}

TEST(AlignSentences, EqualCostsKeepTheFirstMoveThatReachedANode) {
    // After the empty row, 0:1 and 1:0 beads cost as little as the 1:1 bead; the 1:1 bead reached
    // the node first and keeps it.
    const std::vector<SENTENCE_ROW> rows = {{"x", "x"}, {"", ""}};
    // The empty row could also be passed by a 1:0 and a 0:1 bead, which gives three pairs at the
    // same total of 0.
    const std::vector<ALIGNED_PAIR> pairs = align(rows, false);
    EXPECT_EQ(pairs, (std::vector<ALIGNED_PAIR>{{0, 0, 0, 0}, {1, 1, 1, 1}}));
}

TEST(CountDictionaryMatches, OverlappingMatchesCountOnceLargestFirst) {
    // Target "w1 w2": the two-word translation (span 3) and the one-word translation of its
    // second word (span 1) are both found there; only the larger counts.
    const std::vector<DICTIONARY_HIT> hits = {{std::u32string{1, 0, 2}, 3}, {std::u32string{2}, 1}};
    const std::u32string target = {1, 0, 2};
    // An occurrence counts twice its span, 3 + 3 here. The hit for id 2 lies inside the ids
    // already taken by the longer one; counted as well, it would make 8.
    EXPECT_EQ(count_dictionary_matches(hits, target), 3u + 3u);
    // Apart, both count.
    const std::u32string apart = {1, 0, 2, 0, 5, 0, 2};
    // The second 2 stands outside the longer match, so it adds its own 1 + 1.
    EXPECT_EQ(count_dictionary_matches(hits, apart), 6u + 2u);
    // Every occurrence counts.
    EXPECT_EQ(count_dictionary_matches({{std::u32string{2}, 1}}, std::u32string{2, 0, 2}), 4u);
    EXPECT_EQ(count_dictionary_matches({}, target), 0u);
    EXPECT_EQ(count_dictionary_matches(hits, std::u32string{7, 0, 8}), 0u);
}

using testing::add_entry;

TEST(AlignSentences, SharedDictionaryTranslationsDecideBetweenEqualLengths) {
    CDynamicDictionaryDatabase dictionary;
    add_entry(dictionary, "melon", "西瓜");
    // No target below contains this translation, so finding its source word must not make a bead
    // cheaper.
    add_entry(dictionary, "unknown", "不在译文中");
    const DICTIONARY_LOOKUP lookup = [&](std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans) {
        return find_dictionary_spans(dictionary, spans, sentence);
    };
    // Both sources are as long as the one target; only the dictionary tells them apart.
    const std::vector<SENTENCE_ROW> rows = {{"red apple", "大西瓜"}, {"big melon", ""}};
    // The empty target of the second row takes part as a sentence of length 0.
    const std::vector<ALIGNED_PAIR> expected = {{0, 0, -1, -1}, {1, 1, 0, 0}, {-1, -1, 1, 1}};
    // Both sources and the target have 9 bytes, so pairing either source costs the same by length.
    // The entry for melon moves the target to the second source and leaves the first one alone.
    EXPECT_EQ(align(rows, false, false, lookup), expected);
    // A translation whose words no target holds never matches.
    const std::vector<SENTENCE_ROW> unknown = {{"unknown words", "大西瓜"}, {"big melon", ""}};
    EXPECT_EQ(align(unknown, false, false, lookup), expected);
}

// The best chain over the whole lattice by dynamic programming, for comparison with the search,
// which keeps only the cells it reaches.
std::vector<ALIGNED_PAIR> full_lattice_alignment(const std::vector<SENTENCE_ROW>& rows, bool merge) {
    // Cell (a, b) stands for sources 0 to a and targets 0 to b still to be aligned, with -1 for
    // none. The costs are built from the last row down to (-1, -1), so the stored moves can then
    // be followed from the first row on and the pairs need no reversing.
    const auto n = static_cast<std::int32_t>(rows.size());
    double sources = 0;
    double targets = 0;
    for (const SENTENCE_ROW& row : rows) sources += row.source.size(), targets += row.target.size();
    const double c = targets / sources;
    // The + 1 makes room for index -1: with n = 20, at(-1, -1) is 0 and at(19, 19) is 20 * 21 + 20
    // = 440, the last of 441 cells.
    const auto at = [n](std::int32_t a, std::int32_t b) { return static_cast<std::size_t>(a + 1) * (n + 1) + (b + 1); };
    std::vector<double> best(static_cast<std::size_t>(n + 1) * (n + 1), std::numeric_limits<double>::infinity());
    std::vector<int> move(best.size(), 0);
    best[at(n - 1, n - 1)] = 0.0;
    const auto length = [](std::string_view text) { return static_cast<std::int64_t>(text.size()); };
    struct BEAD {
        int move, sources, targets;
    };
    // Moves are numbered from 2 in table order, so beads[move - 2] finds a bead again and 0 stays
    // free for a cell without a move. The two merging beads come last, at 5 and 6.
    const BEAD beads[] = {{2, 0, 1}, {3, 1, 0}, {4, 1, 1}, {5, 1, 2}, {6, 2, 1}};
    // A bead leads to a cell with a smaller a, a smaller b or both. Running both loops downwards
    // therefore makes a cell's cost final before it is passed on.
    for (std::int32_t a = n - 1; a >= -1; --a) {
        for (std::int32_t b = n - 1; b >= -1; --b) {
            const double here = best[at(a, b)];
            if (!std::isfinite(here)) continue;
            for (const BEAD& bead : beads) {
                if (bead.move >= 5 && !merge) continue;
                // a + 1 sources and b + 1 targets are left. This has to come before the lengths
                // and the text comparison below, which would otherwise index rows below 0.
                if (a + 1 < bead.sources || b + 1 < bead.targets) continue;
                std::int64_t l1 = 0;
                std::int64_t l2 = 0;
                for (int k = 0; k < bead.sources; ++k) l1 += length(rows[a - k].source);
                for (int k = 0; k < bead.targets; ++k) l2 += length(rows[b - k].target);
                double cost = gale_church_cost(c, l1, l2);
                // The same exception for identical texts as in the aligner; without it the two
                // chains would part wherever a row repeats its source.
                if (bead.move == 4 && rows[a].source == rows[b].target) cost = 0.0;
                const std::size_t next = at(a - bead.sources, b - bead.targets);
                // The strict comparison keeps the first move among equal costs.
                if (here + cost < best[next]) best[next] = here + cost, move[next] = bead.move;
            }
        }
    }
    std::vector<ALIGNED_PAIR> pairs;
    // The last source and target already covered. The move stored at (d, i) is the bead that
    // follows them: a 1:2 bead at (-1, -1) gives source 0 and targets 0 to 1, and the walk goes on
    // at (0, 1).
    std::int32_t d = -1;
    std::int32_t i = -1;
    while (d != n - 1 || i != n - 1) {
        const BEAD& bead = beads[move[at(d, i)] - 2];
        ALIGNED_PAIR pair;
        if (bead.sources != 0) pair.source_first = d + 1, pair.source_last = d + bead.sources;
        if (bead.targets != 0) pair.target_first = i + 1, pair.target_last = i + bead.targets;
        pairs.push_back(pair);
        d += bead.sources;
        i += bead.targets;
    }
    return pairs;
}

// Sentences with lengths of real prose; some are merged in the translation, some left out.
std::vector<std::string> made_up_sentences(std::mt19937& random, std::size_t count, std::size_t min_length,
                                           std::size_t max_length, char letter) {
    // The length is drawn without the full stop, so 10 to 200 gives texts of 11 to 201 bytes.
    // Sources and targets get different letters, so no row is identical on both sides and the
    // lengths alone decide.
    std::uniform_int_distribution<std::size_t> length(min_length, max_length);
    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < count; ++i) sentences.push_back(std::string(length(random), letter) + ".");
    return sentences;
}

TEST(AlignSentences, KeepsOnlyReachedCellsAndStillFindsTheFullLatticeChain) {
    for (const std::size_t count : {20u, 300u, 2000u}) {
        SCOPED_TRACE(count);
        std::mt19937 random(static_cast<unsigned>(count));
        const std::vector<std::string> sources = made_up_sentences(random, count, 10, 200, 's');
        std::vector<std::string> targets;
        std::uniform_int_distribution<int> event(0, 29);
        std::normal_distribution<double> noise(1.3, 0.1);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const int e = event(random);
            if (e == 0) continue;  // left out
            double length = sources[i].size() * noise(random);
            // Takes the next source into this target; the inner ++i makes the loop pass over it.
            // The bound keeps the last source from merging with one past the end.
            if (e == 1 && i + 1 < sources.size()) length += sources[++i].size() * noise(random);  // merged
            targets.push_back(std::string(static_cast<std::size_t>(length), 't'));
        }
        // Omissions and merges can only shorten the target side, whose last rows then stay empty.
        std::vector<SENTENCE_ROW> rows(std::max(sources.size(), targets.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < sources.size()) rows[i].source = sources[i];
            if (i < targets.size()) rows[i].target = targets[i];
        }
        const std::vector<ALIGNED_PAIR> pairs = align(rows, true);
        expect_covers_every_row(pairs, rows.size());
        // Compared pair by pair, not by total cost, so a chain that is merely as cheap would fail.
        EXPECT_EQ(pairs, full_lattice_alignment(rows, true));
    }
}

// A stop asked while the aligner reads the sentences, or after, ends the alignment without pairs;
// no sentence is read after the request.
TEST(AlignSentences, EndsWithoutPairsOnceTheTaskIsAskedToStop) {
    struct Case {
        const char* name;
        LATTICE_SEARCH search;
        std::size_t stop_at;  // the sentence read when the stop is asked; 0 for none
    };
    const Case cases[] = {
        {"while reading, sweep", LATTICE_SEARCH::SWEEP_FIRST, 3},
        {"after reading, sweep", LATTICE_SEARCH::SWEEP_FIRST, 200},
        {"after reading, heap", LATTICE_SEARCH::HEAP_ONLY, 200},
        {"never", LATTICE_SEARCH::SWEEP_FIRST, 0},
    };
    std::mt19937 random(7);
    const std::vector<std::string> sources = made_up_sentences(random, 200, 10, 100, 's');
    const std::vector<std::string> targets = made_up_sentences(random, 200, 10, 100, 't');
    std::vector<SENTENCE_ROW> rows;
    for (std::size_t i = 0; i < sources.size(); ++i) rows.push_back({sources[i], targets[i]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskProgress progress;
        std::size_t read = 0;
        // Leaves the spans alone and serves as a hook into the reading: the run that is not
        // stopped shows one call for each source sentence. The count is raised before the
        // comparison, so a stop_at of 0 is never met.
        const DICTIONARY_LOOKUP lookup = [&](std::string_view, std::vector<DICTIONARY_SPAN>&) {
            if (++read == c.stop_at) progress.request_stop();
            return std::uint64_t{1};
        };
        LATTICE_SEARCH_REPORT report;
        std::vector<ALIGNED_PAIR> pairs(1);
        const std::uint64_t count = align_sentences_by(c.search, report, pairs, rows, true, false, lookup, &progress);
        // The vector started with one pair, so a stopped run has to clear it for its count of 0 to
        // match.
        EXPECT_EQ(count, pairs.size());
        if (c.stop_at == 0) {
            EXPECT_EQ(read, rows.size());
            EXPECT_GT(count, 0u);
            continue;
        }
        EXPECT_EQ(count, 0u);
        // With 3 the remaining sentences must stay unread. With 200 the request comes during the
        // last reading, so it is the search that has to notice it.
        EXPECT_EQ(read, c.stop_at);
    }
}

// The steps told rise to the reading of every sentence and on through the sweeps, out of one total.
TEST(AlignSentences, TellsHowFarItGot) {
    std::mt19937 random(5);
    const std::vector<std::string> sources = made_up_sentences(random, 600, 10, 100, 's');
    const std::vector<std::string> targets = made_up_sentences(random, 600, 10, 100, 't');
    std::vector<SENTENCE_ROW> rows;
    for (std::size_t i = 0; i < sources.size(); ++i) rows.push_back({sources[i], targets[i]});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    std::vector<ALIGNED_PAIR> pairs;
    const ALIGN_ADVANCE advanced = [&told](std::uint64_t done, std::uint64_t total) { told.emplace_back(done, total); };
    ASSERT_GT(align_sentences(pairs, rows, true, false, {}, nullptr, advanced), 0u);
    // Enough reports for the comparisons below to cover more than a start and an end.
    ASSERT_GE(told.size(), 3u);
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].second, told[0].second);
        EXPECT_LE(told[i].first, told[i].second);
        if (i > 0) {
            // Strictly rising, so a repeated report of the same step fails as well.
            EXPECT_GT(told[i].first, told[i - 1].first);
        }
    }
    // The 600 rows are the reading; a last report beyond them shows that the search told its steps
    // too.
    EXPECT_GT(told.back().first, rows.size());
}

}  // namespace
}  // namespace qelt

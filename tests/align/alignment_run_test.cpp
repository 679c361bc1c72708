/*
 * Tests how a list of sentence records is cut into regions at its marked rows and how each region
 * is paired anew or split into sentences. The mark and region tests come first, since the later
 * ones take their regions from get_all_regions. Most run tests build a file or a list with
 * run_record, run it and compare whole records, so a leftover note or flag bit fails them as a
 * wrong text does. Synthetic prose with known pairs measures quality on a long list. The last
 * tests stop a run through CTaskProgress, before it starts and in the middle, and expect the file
 * unchanged.
 */
#include "align/alignment_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "align/align_marks.h"
#include "base/task_runner.h"
#include "dictionary_entries.h"
#include "project/dictionary_database.h"
#include "text/language_support.h"
#include "testing/held_language.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

// Flags and note default to empty, so an expected record written with two arguments also demands
// that the run dropped the note and left no mark.
CSentenceRecord run_record(std::string source, std::string target, std::uint32_t flags = 0, std::string note = {}) {
    CSentenceRecord r;
    r.source = std::move(source);
    r.target = std::move(target);
    r.flags = flags;
    r.note = std::move(note);
    return r;
}

// Each entry of marked is used directly as an index and must be below count; the texts stay empty,
// because regions depend on the flags here.
std::vector<CSentenceRecord> records_marked_at(std::size_t count, const std::vector<std::size_t>& marked,
                                               std::uint32_t mark = ALIGN_LINKED) {
    std::vector<CSentenceRecord> records(count);
    for (const std::size_t row : marked) records[row].flags = mark;
    return records;
}

TEST(AlignMarks, SettingAMarkReplacesTheOthersAndKeepsOtherBits) {
    // The bits 0x3 lie outside the marks and must survive both setting and clearing. The return
    // value tells whether the flags changed: confirming a second time and clearing a second time
    // both give false.
    CSentenceRecord r = run_record("a", "b", ALIGN_LINKED | 0x3);
    EXPECT_TRUE(set_align_mark(r, ALIGN_CONFIRMED));
    EXPECT_EQ(r.flags, ALIGN_CONFIRMED | 0x3u);
    EXPECT_FALSE(set_align_mark(r, ALIGN_CONFIRMED));
    EXPECT_TRUE(clear_align_marks(r));
    EXPECT_EQ(r.flags, 0x3u);
    EXPECT_FALSE(clear_align_marks(r));
    // Confirmed and error marks each fix a record, while a linked one is marked but not fixed;
    // that difference decides below whether the head of a region keeps its text.
    const CSentenceRecord both = run_record("", "", ALIGN_CONFIRMED | ALIGN_ERROR);
    EXPECT_TRUE(is_fixed(both));
    EXPECT_TRUE(is_marked(both));
    EXPECT_FALSE(is_fixed(run_record("", "", ALIGN_LINKED)));
}

// A record may carry several marks at once, though set_align_mark leaves one. The cases run
// through each combination of two and the full mask, so a change in the order of precedence shows
// up here.
TEST(AlignMarks, ARowShowsConfirmedOverErrorAndErrorOverLinked) {
    struct Case {
        std::uint32_t flags;
        std::optional<ALIGN_FLAGS> shown;
    };
    const Case cases[] = {
        {0, std::nullopt},
        {0x3, std::nullopt},
        {ALIGN_LINKED, ALIGN_LINKED},
        {ALIGN_ERROR, ALIGN_ERROR},
        {ALIGN_CONFIRMED, ALIGN_CONFIRMED},
        {ALIGN_LINKED | ALIGN_ERROR, ALIGN_ERROR},
        {ALIGN_LINKED | ALIGN_CONFIRMED, ALIGN_CONFIRMED},
        {ALIGN_CONFIRMED | ALIGN_ERROR, ALIGN_CONFIRMED},
        {ALIGN_MARK_MASK | 0x3, ALIGN_CONFIRMED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(shown_align_mark(c.flags), c.shown);
    }
}

// Regions are half-open row ranges that cover the list without gaps. With marks on rows 1 and 4 of
// 7, the unmarked row 0 forms its own region {0, 1}, then come {1, 4} and {4, 7}. A mark on row 0
// puts no empty region in front, and an empty list has no regions.
TEST(AlignRegions, MarkedRowsStartRegions) {
    struct Case {
        const char* name;
        std::size_t count;
        std::vector<std::size_t> marked;
        std::vector<ALIGN_REGION> all;
    };
    const Case cases[] = {
        {"rows 1 and 4", 7, {1, 4}, {{0, 1}, {1, 4}, {4, 7}}},
        {"row 0 marked", 3, {0}, {{0, 3}}},
        {"no marks", 3, {}, {{0, 3}}},
        {"last row", 3, {2}, {{0, 2}, {2, 3}}},
        {"empty", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_all_regions(records_marked_at(c.count, c.marked)), c.all);
    }
    // Row 3 has no mark of its own and belongs to the region begun at row 1, which is why it gives
    // the same range as row 1.
    const std::vector<CSentenceRecord> records = records_marked_at(7, {1, 4});
    EXPECT_EQ(get_region_at(records, 3), (ALIGN_REGION{1, 4}));
    EXPECT_EQ(get_region_at(records, 1), (ALIGN_REGION{1, 4}));
    EXPECT_EQ(get_region_at(records, 0), (ALIGN_REGION{0, 1}));
    EXPECT_EQ(get_region_at(records, 6), (ALIGN_REGION{4, 7}));
    // A region is partial when it doesn't span the whole list: {1, 4} out of 7 rows is, {0, 5} out
    // of 5 rows isn't. Row 7 is one past the end and gives false.
    EXPECT_TRUE(is_partial_region(records, 3));
    EXPECT_FALSE(is_partial_region(records_marked_at(5, {0}), 2));
    EXPECT_FALSE(is_partial_region(records, 7));
}

TEST(AlignRegions, MoreThanTwentyThousandRecordsAreRefused) {
    // The limit applies to the size of each region, not to row numbers or the sum: {0, 20000}
    // passes beside a second region, while {5, 20006} holds 20001 rows and is refused. An empty
    // string means accepted.
    EXPECT_EQ(check_region_sizes({{0, 20000}, {20000, 20010}}), "");
    EXPECT_EQ(check_region_sizes({{5, 20006}}), TOO_MANY_SENTENCES_MESSAGE);
    EXPECT_EQ(check_region_sizes({}), "");
}

std::unique_ptr<CAlignFile> run_file_of(std::vector<CSentenceRecord> records) {
    auto file = std::make_unique<CAlignFile>();
    file->pairs = std::move(records);
    return file;
}

// Marks on rows 0 and 3 give the regions {0, 3} and {3, 6}. The confirmed head is kept with its
// note, and the two rows after it are paired into one. The linked head is paired again like the
// others: its note and the 0x10 bit go, and its mark passes to the first new record. Six records
// become four.
TEST(AlignRegionRecords, FixedHeadsStayAndLinkedHeadsPassTheirMarkOn) {
    auto file = run_file_of({
        run_record("A first sentence.", "第一句。", ALIGN_CONFIRMED, "kept note"),
        run_record("Second one.", "", 0, "dropped note"),
        run_record("", "第二句。"),
        run_record("Third sentence here.", "第三句在这里。", ALIGN_LINKED | 0x10, "note"),
        run_record("Fourth.", ""),
        run_record("", "第四。"),
    });
    // A run over a list leaves it as it was and makes the list a run over the file puts in its place.
    const std::vector<CSentenceRecord> before = file->pairs;
    const std::optional<std::vector<CSentenceRecord>> apart =
        align_region_records(before, get_all_regions(before), nullptr, ALIGN_ALLOW_MERGE);
    EXPECT_TRUE(align_region_records(*file, get_all_regions(file->pairs), nullptr, ALIGN_ALLOW_MERGE));
    ASSERT_TRUE(apart.has_value());
    EXPECT_EQ(*apart, file->pairs);
    ASSERT_EQ(file->pairs.size(), 4u);
    EXPECT_EQ(file->pairs[0], run_record("A first sentence.", "第一句。", ALIGN_CONFIRMED, "kept note"));
    EXPECT_EQ(file->pairs[1], run_record("Second one.", "第二句。"));
    EXPECT_EQ(file->pairs[2], run_record("Third sentence here.", "第三句在这里。", ALIGN_LINKED));
    EXPECT_EQ(file->pairs[3], run_record("Fourth.", "第四。"));
    EXPECT_TRUE(file->modified);

    // The same run again changes nothing and leaves the modified flag alone.
    file->modified = false;
    // The run must compare its result with the old records instead of reporting a change whenever
    // it ran. For a list the same answer is an empty optional, which tests false in the last line.
    EXPECT_FALSE(align_region_records(*file, get_all_regions(file->pairs), nullptr, ALIGN_ALLOW_MERGE));
    EXPECT_FALSE(file->modified);
    EXPECT_FALSE(align_region_records(file->pairs, get_all_regions(file->pairs), nullptr, ALIGN_ALLOW_MERGE));
}

// Three sources and five targets remain once the blank texts are dropped. The test leaves open
// which of them end up together and checks what any pairing must keep: the order on each side, no
// text lost or doubled, and no record with both sides empty.
TEST(AlignRegionRecords, SourcesAndTargetsArePackedSeparatelySkippingBlankTexts) {
    auto file = run_file_of({
        run_record("One.", "一。"),
        run_record("   ", "二。"),
        run_record("Two.", ""),
        run_record("", "三。"),
        run_record("Three.", "四。"),
        run_record("", "五。"),
    });
    EXPECT_TRUE(align_region_records(*file, {{0, 6}}, nullptr, 0));
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    for (const CSentenceRecord& r : file->pairs) {
        if (!r.source.empty()) sources.push_back(r.source);
        if (!r.target.empty()) targets.push_back(r.target);
        EXPECT_FALSE(r.source.empty() && r.target.empty());
        EXPECT_EQ(r.flags, 0u);
    }
    EXPECT_EQ(sources, (std::vector<std::string>{"One.", "Two.", "Three."}));
    EXPECT_EQ(targets, (std::vector<std::string>{"一。", "二。", "三。", "四。", "五。"}));
}

// With nothing on the target side there is nothing to pair, so both records stay separate even
// though merging is allowed, and the run reports no change.
TEST(AlignRegionRecords, ARegionWithTextOnOneSideKeepsItsRecords) {
    const std::vector<CSentenceRecord> one_sided = {run_record("Left alone.", "", ALIGN_LINKED),
                                                    run_record("Also.", "")};
    auto file = run_file_of(one_sided);
    EXPECT_FALSE(align_region_records(*file, {{0, 2}}, nullptr, ALIGN_ALLOW_MERGE));
    EXPECT_EQ(file->pairs, one_sided);

    // Without any text the region collapses into one empty record that keeps the linked mark.
    auto blank = run_file_of({run_record("x", "y"), run_record(" ", "", ALIGN_LINKED, "n"), run_record("", "\t")});
    // The region {1, 3} leaves out row 0, which therefore keeps its texts. White space counts as
    // no text, and the note "n" is dropped with the old records.
    EXPECT_TRUE(align_region_records(*blank, {{1, 3}}, nullptr, 0));
    EXPECT_EQ(blank->pairs, (std::vector<CSentenceRecord>{run_record("x", "y"), run_record("", "", ALIGN_LINKED)}));
}

// Each of the two marked rows is a region of its own, a fixed head with no rows after it to pair.
// The second call passes a region that starts past the last row and an empty one; both must be
// skipped without touching the list.
TEST(AlignRegionRecords, RegionsMadeOnlyOfAFixedRecordAndRegionsOutsideTheFileChangeNothing) {
    const std::vector<CSentenceRecord> records = {run_record("a", "b", ALIGN_ERROR, "n"),
                                                  run_record("c", "d", ALIGN_CONFIRMED)};
    auto file = run_file_of(records);
    EXPECT_FALSE(align_region_records(*file, get_all_regions(file->pairs), nullptr, 0));
    EXPECT_FALSE(align_region_records(*file, {{2, 9}, {1, 1}}, nullptr, 0));
    EXPECT_EQ(file->pairs, records);
}

using testing::add_entry;

// Positions count the white space between words as well: in "a green apple pie" the positions are
// a 0, green 2, apple 4 and pie 6, so "green apple" spans 2 to 4, both ends included. The return
// value counts words alone, here 4. "green apple tree" fails at "pie", so the longest key that
// fits is "green apple", and "apple" is still found by itself.
TEST(FindDictionarySpans, SpansCountWhiteSpacePositionsAndLongerSourcesExtendTheKey) {
    CDynamicDictionaryDatabase dictionary;
    add_entry(dictionary, "apple", "苹果");
    add_entry(dictionary, "green apple", "青苹果");
    add_entry(dictionary, "green apple tree", "青苹果树");
    std::vector<DICTIONARY_SPAN> spans;
    EXPECT_EQ(find_dictionary_spans(dictionary, spans, "a green apple pie"), 4u);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].first, 2u);
    EXPECT_EQ(spans[0].last, 4u);
    EXPECT_EQ(spans[0].translation, "青苹果");
    EXPECT_EQ(spans[1].first, 4u);
    EXPECT_EQ(spans[1].translation, "苹果");
    // The vector still holds two spans from the call before; a search without hits has to clear
    // it, not add to it.
    EXPECT_EQ(find_dictionary_spans(dictionary, spans, "nothing known"), 2u);
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(find_dictionary_spans(dictionary, spans, ""), 0u);
}

// Both sources are nine characters long, so their lengths give no reason to prefer either. The
// entry "melon" with 西瓜, found inside 大西瓜, is what moves the target from row 0 to row 1.
TEST(AlignRegionRecords, UsesTheDictionaryOnlyWhenAskedAndItHasEntries) {
    CDynamicDictionaryDatabase dictionary;
    add_entry(dictionary, "melon", "西瓜");
    const std::vector<CSentenceRecord> records = {run_record("red apple", "大西瓜"), run_record("big melon", "")};
    auto with = run_file_of(records);
    EXPECT_TRUE(align_region_records(*with, {{0, 2}}, &dictionary, ALIGN_USE_DICTIONARY));
    EXPECT_EQ(with->pairs,
              (std::vector<CSentenceRecord>{run_record("red apple", ""), run_record("big melon", "大西瓜")}));
}

// Synthetic prose: sentence i of the source and its translation share their length up to noise;
// some translations merge two sentences, some sentences have none.
struct PARALLEL_TEXT {
    std::vector<CSentenceRecord> records;
    std::vector<std::pair<std::string, std::string>> truth;
};

// The seed fixes the engine, but the C++ standard leaves the algorithms of the distributions open,
// so another standard library may produce other text from the same seed. The order of the draws
// matters too: an extra draw anywhere changes all the text after it.
PARALLEL_TEXT parallel_text(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> words(2, 60);
    std::uniform_int_distribution<int> event(0, 24);
    std::normal_distribution<double> noise(1.0, 0.08);
    PARALLEL_TEXT text;
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < count; ++i) {
        std::string source = "S" + std::to_string(i);
        const int n = words(random);
        for (int w = 0; w < n; ++w) source += " word";
        source += ".";
        // A translation is about one and a half times as long as its source in bytes, varied by a
        // factor with a standard deviation of 0.08. A source of 100 bytes mostly gets between 138
        // and 162.
        const auto target_length = [&](const std::string& s) {
            return static_cast<std::size_t>(static_cast<double>(s.size()) * 1.5 * noise(random));
        };
        std::string target = "T" + std::to_string(i) + std::string(target_length(source), 'x');
        // Of 25 equally likely values, 0 drops the translation and 1 merges two sentences, so each
        // happens in about one draw out of 25.
        const int e = event(random);
        if (e == 0) {
            sources.push_back(source);
            text.truth.emplace_back(source, "");
            continue;
        }
        // Merging uses up the next sentence through ++i, so there must be one; a 1 drawn at the
        // last sentence falls through to a plain pair. The truth joins the two sources with one
        // space, the form a merged record has to match.
        if (e == 1 && i + 1 < count) {
            std::string next = "S" + std::to_string(++i) + " merged into the translation before it.";
            target += std::string(target_length(next), 'y');
            sources.push_back(source);
            sources.push_back(next);
            text.truth.emplace_back(source + " " + next, target);
            targets.push_back(target);
            continue;
        }
        sources.push_back(source);
        targets.push_back(target);
        text.truth.emplace_back(source, target);
    }
    // Each sentence adds one source and at most one target, so there are count records. From the
    // first omission or merge on, the targets sit higher than their sources, and that shift is
    // what the run must undo.
    text.records.resize(std::max(sources.size(), targets.size()));
    for (std::size_t i = 0; i < sources.size(); ++i) text.records[i].source = sources[i];
    for (std::size_t i = 0; i < targets.size(); ++i) text.records[i].target = targets[i];
    return text;
}

TEST(AlignRegionRecords, RealRunOverThousandsOfRowsFindsMergesAndOmissions) {
    const PARALLEL_TEXT text = parallel_text(4000, 7);
    auto file = run_file_of(text.records);
    ASSERT_EQ(check_region_sizes(get_all_regions(file->pairs)), "");
    EXPECT_TRUE(align_region_records(*file, get_all_regions(file->pairs), nullptr, ALIGN_ALLOW_MERGE));
    // Counts records whose both texts agree exactly with a true pair. Joining the sources of all
    // records gives the same string whether or not some were merged, so the comparison below
    // catches any source lost, doubled or moved.
    std::size_t right = 0;
    std::set<std::pair<std::string, std::string>> truth(text.truth.begin(), text.truth.end());
    std::string all_sources;
    for (const CSentenceRecord& r : file->pairs) {
        right += truth.count({r.source, r.target});
        append_with_space(all_sources, r.source);
    }
    std::string expected_sources;
    for (const CSentenceRecord& r : text.records) append_with_space(expected_sources, r.source);
    EXPECT_EQ(all_sources, expected_sources);
    // Without a prior per bead kind, a short sentence beside a long one often joins it; most pairs
    // still come out exactly as written.
    EXPECT_GT(right, text.truth.size() * 3 / 4) << right << " of " << text.truth.size();

    // Runs that keep the aligner's memory for one another, a smaller one between, pair the same.
    CAlignerMemory memory;
    // The run over 300 rows comes after one over 4000 and has to ignore whatever the larger one
    // left in the memory; the last run then grows again. Each is compared with a run over the same
    // records that is given no memory.
    for (const std::size_t count : {4000, 300, 4000}) {
        SCOPED_TRACE(count);
        auto again = run_file_of(count == 4000 ? text.records : parallel_text(count, 11).records);
        auto fresh = run_file_of(again->pairs);
        EXPECT_TRUE(
            align_region_records(*again, get_all_regions(again->pairs), nullptr, ALIGN_ALLOW_MERGE, nullptr, &memory));
        EXPECT_TRUE(align_region_records(*fresh, get_all_regions(fresh->pairs), nullptr, ALIGN_ALLOW_MERGE));
        EXPECT_EQ(again->pairs, fresh->pairs);
    }
}

TEST(ResegmentRegions, SplitsAndPairsSentencesWithTheLanguageRules) {
    // The rules differ by side: the English ones must not end a sentence after "Mr.", and the
    // Chinese ones split at 。 without a space following.
    const CLanguageSupport& english = *get_language_support(2);
    const CLanguageSupport& chinese = *get_language_support(1);
    const std::vector<CSentenceRecord> records = {
        run_record("Mr. Smith came home. He was tired.", "史密斯先生回家了。他很累。", 0, "note"),
        run_record("Confirmed. Stays.", "确认。不变。", ALIGN_CONFIRMED),
        run_record("  \r\n ", " \t", ALIGN_LINKED),
        run_record("One sentence only.", "只有一句。第二句。"),
    };
    // The confirmed record holds two sentences on each side and still comes back unsplit. The
    // record before it loses its note, as its text is spread over two new records.
    const std::optional<std::vector<CSentenceRecord>> split =
        resegment_regions(records, english, chinese, {{0, 1}, {1, 2}, {2, 4}}, true);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(*split, (std::vector<CSentenceRecord>{
                               run_record("Mr. Smith came home.", "史密斯先生回家了。"),
                               run_record("He was tired.", "他很累。"),
                               run_record("Confirmed. Stays.", "确认。不变。", ALIGN_CONFIRMED),
                               // The blank linked record disappears; the region's first new record takes its mark.
                               run_record("One sentence only.", "只有一句。", ALIGN_LINKED),
                               run_record("", "第二句。"),
                           }));

    // The last argument false pairs the sentences by position: two sources against three targets
    // give three records, the last without a source, and the linked mark goes to the first record
    // alone.
    const std::optional<std::vector<CSentenceRecord>> by_index =
        resegment_regions({run_record("A. B.", "甲。乙。丙。", ALIGN_LINKED)}, english, chinese, {{0, 1}}, false);
    ASSERT_TRUE(by_index.has_value());
    EXPECT_EQ(*by_index, (std::vector<CSentenceRecord>{run_record("A.", "甲。", ALIGN_LINKED), run_record("B.", "乙。"),
                                                       run_record("", "丙。")}));
}

// The source has 20001 sentences, one above the limit, and the target 20000. Apart from "Zero."
// the texts are identical, so pairing by meaning or length would put equal ones together; the
// expected shift by one, "Zero." beside "Sentence number 1.", shows that position decided.
TEST(ResegmentRegions, ARecordOfMoreSentencesThanARegionMayHoldIsPairedByIndex) {
    const CLanguageSupport& english = *get_language_support(2);
    std::string source = "Zero.";
    std::string target;
    for (int i = 1; i <= 20000; ++i) {
        source += " Sentence number " + std::to_string(i) + ".";
        target += " Sentence number " + std::to_string(i) + ".";
    }
    const std::optional<std::vector<CSentenceRecord>> split =
        resegment_regions({run_record(source, target)}, english, english, {{0, 1}}, true);
    ASSERT_TRUE(split.has_value());
    ASSERT_EQ(split->size(), 20001u);
    EXPECT_EQ((*split)[0], run_record("Zero.", "Sentence number 1."));
    EXPECT_EQ((*split)[20000], run_record("Sentence number 20000.", ""));
}

TEST(AlignmentRuns, AStopAskedBeforeTheRunLeavesTheFileAsItWas) {
    const CLanguageSupport& english = *get_language_support(2);
    using RUN = std::function<bool(CAlignFile&, CTaskProgress&)>;
    // Each case wraps its run so that true means the records changed. The aligning run works on
    // the file itself, while the splitting one returns a new list.
    struct Case {
        const char* name;
        RUN run;
    };
    const Case cases[] = {
        {"align", [](CAlignFile& file, CTaskProgress& progress) {
             return align_region_records(file, get_all_regions(file.pairs), nullptr, ALIGN_ALLOW_MERGE, &progress);
         }},
        {"split", [&english](CAlignFile& file, CTaskProgress& progress) {
             return resegment_regions(file.pairs, english, english, get_all_regions(file.pairs), true, &progress)
                 .has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are out of step and hold several sentences, so either run would have something
        // to change if it weren't stopped.
        auto file = run_file_of(
            {run_record("One. Two.", ""), run_record("", "One."), run_record("Three.", "Two. Three.", ALIGN_LINKED)});
        const std::vector<CSentenceRecord> before = file->pairs;
        CTaskProgress progress;
        progress.request_stop();
        EXPECT_FALSE(c.run(*file, progress));
        EXPECT_EQ(file->pairs, before);
        EXPECT_FALSE(file->modified);
        // The total is set to the number of records before the stop is looked at, and no record is
        // counted as done.
        EXPECT_EQ(progress.total(), 3u);
        EXPECT_EQ(progress.position(), 0u);
    }
}

TEST(AlignmentRuns, ASplitHeldAtAGateEndsWhenAskedWithoutTheRegionsLeftAndKeepsTheFile) {
    const CLanguageSupport& english = *get_language_support(2);
    testing::CHeldLanguage source(english, "Held. Here.");
    // With marks on rows 1 to 3, each of the four records is a region of its own. The gate closes
    // on the second one, so one region is done and two are still to come when the stop is asked.
    auto file =
        run_file_of({run_record("A. B.", "A. B."), run_record("Held. Here.", "Held. Here.", ALIGN_LINKED),
                     run_record("C. D.", "C. D.", ALIGN_LINKED), run_record("E. F.", "E. F.", ALIGN_CONFIRMED)});
    const std::vector<CSentenceRecord> before = file->pairs;
    CTaskProgress progress;
    // Starts as true so that the false checked at the end must have been written by the thread.
    bool changed = true;
    std::thread run([&] {
        changed = resegment_regions(file->pairs, source, english, get_all_regions(before), true, &progress).has_value();
    });
    // The order counts: wait until the run is at the gate, ask for the stop, then open. Opening
    // first would let the run go on to further regions before it saw the stop. changed and
    // source.split are read after join, when the thread no longer writes them.
    source.arrived.wait();
    EXPECT_EQ(progress.position(), 1u);
    progress.request_stop();
    source.release.open();
    run.join();
    EXPECT_FALSE(changed);
    EXPECT_EQ(file->pairs, before);
    EXPECT_FALSE(file->modified);
    // The record at the gate was finished; the two regions after it were never split.
    EXPECT_EQ(source.split, (std::vector<std::string>{"A. B.", "Held. Here."}));
    EXPECT_EQ(progress.total(), 4u);
    EXPECT_EQ(progress.position(), 2u);
}

}  // namespace
}  // namespace qelt

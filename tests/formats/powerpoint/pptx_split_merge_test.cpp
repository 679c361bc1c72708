/*
 * Checks splitting a unit, merging two neighbours, and the container that holds the units. The
 * fixture opens a presentation built from runs and collects the run ids in document order, and the
 * cases then name runs by index and replace the processor's units with their own. Each case first
 * asks whether the change is possible, then tries it and compares the units left behind, which
 * must be unchanged after a refusal. The container test works on plain spans and needs no
 * document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"

namespace qelt {
namespace {

using testing::pptx_run;
using testing::text_shape;

// A span written with the run's index among the ids the paragraph mode gave (one unit per run
// in these documents), so that a case can name runs without knowing their distances.
struct SPAN {
    // Line breaks count as runs too: in "First", break, "second", the last text is run 2.
    int run;
    std::uint32_t offset;
    // -1 means up to the run's end.
    std::int32_t length;
};

class PptxSplitMerge : public ::testing::Test {
protected:
    // Opens the paragraphs, every run standing alone between line breaks, and notes the run ids.
    void open(const std::vector<std::string>& paragraphs, const std::string& second_shape = {}) {
        std::vector<std::string> broken;
        for (const std::string& paragraph : paragraphs)
            broken.push_back(paragraph);
        std::string error;
        // A new processor takes the place of the last one, so each case starts from its own
        // document.
        processor_ = testing::open_pptx(folder_,
                                        testing::make_pptx({{text_shape(broken) + second_shape, ""}}), error,
                                        IMPORT_BY_PARAGRAPH);
        ASSERT_EQ(error, "");
        // The ids of every run and line break of the document, in order.
        runs_.clear();
        // The indexes run on across paragraphs and shapes, so with one run in the first shape the
        // second shape starts at run 1.
        for (const PPTX_PARAGRAPH_ENTRY& entry : processor_->text_index()->slide_text().paragraphs) {
            std::vector<PPTX_RUN_TEXT> list;
            processor_->list_paragraph_runs(entry, list);
            for (const PPTX_RUN_TEXT& run : list)
                runs_.push_back(run.id);
        }
    }

    PPTX_UNIT unit(const std::vector<SPAN>& spans) const {
        PPTX_UNIT out;
        // An index with no run in the opened document makes at() throw, which exposes a wrong
        // table row.
        for (const SPAN& span : spans)
            out.push_back({runs_.at(static_cast<std::size_t>(span.run)), span.offset, span.length});
        return out;
    }

    testing::TempDir folder_;
    std::unique_ptr<CPptxFormatProcessor> processor_;
    std::vector<std::uint32_t> runs_;
    PREVIEW_CHANGE change_;
};

struct SplitCase {
    const char* name;
    std::vector<std::string> paragraphs;
    std::vector<SPAN> unit;
    // Counted in characters from the start of the unit's text, not of a run.
    std::size_t position;
    bool can_split;
    bool result;
    std::vector<std::vector<SPAN>> units_after;  // when it succeeds
};

// Blanks at the cut belong to neither part, so positions 4 and 5 of "One. Two." give the same
// units. In "into the second run" the unit takes "Alpha " from run 0, 6 characters, so position 9
// is offset 3 of "Bet gamma.". The first part ends there and the second starts after the blank, at
// 4. A cut that would leave a part with nothing but blanks is refused.
const SplitCase split_cases[] = {
    {"two sentences of one run", {pptx_run("One. Two.")}, {{0, 0, 9}}, 5, true, true, {{{0, 0, 4}}, {{0, 5, 4}}}},
    {"at the blank between them", {pptx_run("One. Two.")}, {{0, 0, 9}}, 4, true, true, {{{0, 0, 4}}, {{0, 5, 4}}}},
    {"into the second run",
     {pptx_run("0123456789Alpha ") + pptx_run("Bet gamma.")},
     {{0, 10, -1}, {1, 0, -1}},
     9,
     true,
     true,
     {{{0, 10, -1}, {1, 0, 3}}, {{1, 4, -1}}}},
    {"over three runs, the second part starting in the middle one",
     {pptx_run("Aa ") + pptx_run("bb. Cc ") + pptx_run("dd.")},
     {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
     7,
     true,
     true,
     {{{0, 0, -1}, {1, 0, 3}}, {{1, 4, -1}, {2, 0, -1}}}},
    {"the last span keeps its end", {pptx_run("One. Two. Three.")}, {{0, 0, 9}}, 5, true, true,
     {{{0, 0, 4}}, {{0, 5, 4}}}},
    {"at 0", {pptx_run("One. Two.")}, {{0, 0, 9}}, 0, false, false, {}},
    {"inside leading blanks", {pptx_run("  One. Two.")}, {{0, 0, -1}}, 1, false, false, {}},
    {"inside trailing blanks", {pptx_run("One. Two.  ")}, {{0, 0, -1}}, 10, false, false, {}},
    {"past the text", {pptx_run("One. Two.")}, {{0, 0, -1}}, 40, false, false, {}},
};

TEST_F(PptxSplitMerge, SplitsInsideTheParagraph) {
    for (const SplitCase& c : split_cases) {
        SCOPED_TRACE(c.name);
        open(c.paragraphs);
        processor_->units = {unit(c.unit)};
        // Asked before the split, because a split that succeeds changes the unit it asks about.
        EXPECT_EQ(processor_->can_split_unit(0, c.position), c.can_split);
        EXPECT_EQ(processor_->split_unit(0, c.position, change_), c.result);
        EXPECT_EQ(change_, PREVIEW_CHANGE{});
        CPptxUnits expected;
        for (const std::vector<SPAN>& spans : c.units_after)
            expected.push_back(unit(spans));
        // A refused split must leave the unit as it was put in.
        if (!c.result)
            expected = {unit(c.unit)};
        EXPECT_EQ(processor_->units, expected);
    }
}

struct MergeCase {
    const char* name;
    std::vector<std::string> paragraphs;
    // XML placed after the first shape on the same slide, or empty for none.
    std::string second_shape;
    std::vector<SPAN> first;
    std::vector<SPAN> second;
    bool result;
    std::vector<SPAN> merged;
};

// The merged unit runs from the start of the first to the end of the second and takes in what lies
// between. Lengths 4 and 4 at offsets 0 and 5 give 9, because the second ends at 5 + 4. In the
// blank run case the first span opens to its run's end, the blank run comes in whole, and the last
// span starts at 0 and ends at 1 + 6 = 7.
const MergeCase merge_cases[] = {
    {"two sentences of one run", {pptx_run("One. Two.")}, {}, {{0, 0, 4}}, {{0, 5, 4}}, true, {{0, 0, 9}}},
    {"a second unit running to its run's end", {pptx_run("One. Two.")}, {}, {{0, 0, 4}}, {{0, 5, -1}}, true,
     {{0, 0, -1}}},
    {"a second unit whose length 0 means its run's end", {pptx_run("One. Two.")}, {}, {{0, 0, 4}}, {{0, 5, 0}}, true,
     {{0, 0, -1}}},
    {"a blank run between them is taken in",
     {pptx_run("xxAaaa") + pptx_run(" ") + pptx_run("cCcccccc")},
     {},
     {{0, 2, 4}},
     {{2, 1, 6}},
     true,
     {{0, 2, -1}, {1, 0, -1}, {2, 0, 7}}},
    {"across a line break in one paragraph",
     {pptx_run("First") + "<a:br/>" + pptx_run("second")},
     {},
     {{0, 0, -1}},
     {{2, 0, -1}},
     true,
     {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}}},
    {"in the wrong order", {pptx_run("First") + pptx_run("second")}, {}, {{1, 0, -1}}, {{0, 0, -1}}, false, {}},
    {"across paragraphs", {pptx_run("First."), pptx_run("Second.")}, {}, {{0, 0, -1}}, {{1, 0, -1}}, false, {}},
    {"across shapes",
     {pptx_run("First.")},
     text_shape({pptx_run("Other shape.")}),
     {{0, 0, -1}},
     {{1, 0, -1}},
     false,
     {}},
};

TEST_F(PptxSplitMerge, MergesNeighboursOfOneParagraph) {
    for (const MergeCase& c : merge_cases) {
        SCOPED_TRACE(c.name);
        open(c.paragraphs, c.second_shape);
        processor_->units = {unit(c.first), unit(c.second)};
        EXPECT_EQ(processor_->can_merge_units(0), c.result);
        // The index names the first unit of the pair. Unit 1 is the last here and has no neighbour
        // after it, and -1 lies before the list.
        EXPECT_FALSE(processor_->can_merge_units(1));
        EXPECT_FALSE(processor_->can_merge_units(-1));
        EXPECT_EQ(processor_->merge_units(0, change_), c.result);
        const CPptxUnits expected =
            c.result ? CPptxUnits{unit(c.merged)} : CPptxUnits{unit(c.first), unit(c.second)};
        EXPECT_EQ(processor_->units, expected);
    }
}

TEST_F(PptxSplitMerge, SplitThenMergeGivesTheTextBack) {
    open({pptx_run("The first ") + pptx_run("sentence. And ", "b=\"1\"") + pptx_run("the second.")});
    processor_->units = {unit({{0, 0, -1}, {1, 0, -1}, {2, 0, -1}})};
    const std::string whole = processor_->get_unit_text(0);
    // "The first " has 10 characters and "sentence. " another 10, so 20 is the "A" of "And",
    // inside the bold run. The blank before it drops out of both parts, and the merge must bring
    // it back.
    ASSERT_TRUE(processor_->split_unit(0, 20, change_));
    EXPECT_EQ(testing::unit_texts(*processor_), (std::vector<std::string>{"The first sentence.", "And the second."}));
    EXPECT_EQ(testing::coded_unit_text(*processor_, 1), "And the second.");
    ASSERT_TRUE(processor_->merge_units(0, change_));
    EXPECT_EQ(processor_->get_unit_text(0), whole);
    EXPECT_EQ(testing::coded_unit_text(*processor_, 0), "The first {s:1}sentence. And the second.");
}

// A saved state counts a unit's spans in 16 bits, so a merge that would pass that is refused.
TEST_F(PptxSplitMerge, MergeRefusedPastTheSpansAStateCanCount) {
    open({pptx_run("Aa ") + pptx_run("bb")});
    // The same span repeated is enough, since the limit concerns the number of spans: 65534 + 1
    // still fits in 16 bits, 65535 + 1 does not.
    processor_->units = {PPTX_UNIT(65534, unit({{0, 0, -1}})[0]), unit({{1, 0, -1}})};
    EXPECT_TRUE(processor_->can_merge_units(0));
    processor_->units = {PPTX_UNIT(65535, unit({{0, 0, -1}})[0]), unit({{1, 0, -1}})};
    EXPECT_FALSE(processor_->can_merge_units(0));
    EXPECT_FALSE(processor_->merge_units(0, change_));
    EXPECT_EQ(processor_->units.size(), 2u);
}

// The units share one buffer of spans: putting units in the place of others at the start, the
// middle or the end moves the spans of every later unit with them.
TEST(PptxUnits, ReplacedUnitsLeaveTheOthersAsTheyWere) {
    // The units have 1, 2, 1 and 3 spans, so a wrong boundary after a replacement gives a later
    // unit the wrong number of spans or those of its neighbour.
    const PPTX_UNIT a{{1, 0, -1}}, b{{2, 0, 4}, {3, 0, -1}}, c{{4, 2, -1}}, d{{5, 0, -1}, {6, 0, -1}, {7, 0, 1}};
    struct Case {
        const char* name;
        std::size_t first;
        std::size_t count;
        std::vector<PPTX_UNIT> with;
        CPptxUnits expected;
    };
    // The cases cover both ways the buffer can change. "first split" puts two spans in the place
    // of one and shifts those of b, c and d by one. "middle split" keeps the spans of b but adds a
    // boundary between them, so the units move and the spans do not.
    const Case cases[] = {
        {"first split", 0, 1, {{{1, 0, 1}}, {{1, 1, -1}}}, {{{1, 0, 1}}, {{1, 1, -1}}, b, c, d}},
        {"middle split", 1, 1, {{{2, 0, 4}}, {{3, 0, -1}}}, {a, {{2, 0, 4}}, {{3, 0, -1}}, c, d}},
        {"first two joined", 0, 2, {{{1, 0, -1}, {2, 0, 4}, {3, 0, -1}}}, {{{1, 0, -1}, {2, 0, 4}, {3, 0, -1}}, c, d}},
        {"middle two joined", 1, 2, {{{2, 0, 4}, {3, 0, -1}, {4, 0, -1}}}, {a, {{2, 0, 4}, {3, 0, -1}, {4, 0, -1}}, d}},
        {"last two joined", 2, 2, {{{4, 2, -1}, {5, 0, -1}, {6, 0, -1}, {7, 0, 1}}},
         {a, b, {{4, 2, -1}, {5, 0, -1}, {6, 0, -1}, {7, 0, 1}}}},
        {"last split", 3, 1, {{{5, 0, -1}}, {{6, 0, -1}, {7, 0, 1}}}, {a, b, c, {{5, 0, -1}}, {{6, 0, -1}, {7, 0, 1}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CPptxUnits units{a, b, c, d};
        // The new units are passed as a braced list, whose length is fixed where it is written, so
        // one and two units need a call each.
        if (k.with.size() == 1)
            units.replace(k.first, k.count, {k.with[0]});
        else
            units.replace(k.first, k.count, {k.with[0], k.with[1]});
        // Stops here on a wrong size, because the loop reads both containers by the same index.
        ASSERT_EQ(units.size(), k.expected.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(i);
            const PPTX_UNIT_SPANS got = units[i];
            const PPTX_UNIT_SPANS expected = k.expected[i];
            // Comparing unit by unit lets a failure name the unit that went wrong, before the
            // containers are compared as a whole.
            EXPECT_EQ(PPTX_UNIT(got.begin(), got.end()), PPTX_UNIT(expected.begin(), expected.end()));
        }
        EXPECT_EQ(units, k.expected);
    }
}

}  // namespace
}  // namespace qelt

/*
 * Exercises joining and dividing translation units, first on the processor alone, then through the
 * data file that owns it and keeps a record for each unit. An edit rewrites the spans and, where
 * it crosses or cuts at a line break, the paragraphs as well. It also fills a PREVIEW_CHANGE that
 * describes the edit by element ids and HTML. The queries can_merge_units and can_split_unit do
 * not always agree with what the edits then do, so the tables pin both answers.
 */
#include <gtest/gtest.h>

#include "formats/text/txt_format_processor.h"
#include "formats/text/txt_test_documents.h"
#include "project/data_file.h"

namespace qelt {
namespace {

using testing::chinese_support;
using testing::segmented_text;
using testing::unit_texts;

// Two sentences on a line, a CR LF, a line, an empty line and a last line.
constexpr char kLines[] = "It rains. It pours.\r\nNext line.\n\nAfter a blank line.\n";

// Four hard-wrapped lines grouped into one paragraph of two sentences.
constexpr char kWrappedText[] =
    "This is a long paragraph of text that was wrapped by\n"
    "\tan editor at a fixed width so that every line is of\n"
    "the same length and the sentence runs on. Another one\n"
    "starts here and ends on the final line of this text.\n";

TEST(TxtMerge, NeighboursOnOneLineOrOnNeighbouringLines) {
    struct Case {
        const char* name;
        int unit;
        // can_merge is the answer of the query, merges the result of the edit. They differ for
        // unit 2: the empty line makes the query say no, yet merge_units joins the units, so a
        // caller has to ask first.
        bool can_merge;
        bool merges;
        std::vector<TEXT_PARAGRAPH> paragraphs;
        std::vector<std::string> units;
        PREVIEW_CHANGE change;
    };
    const std::vector<TEXT_PARAGRAPH> unchanged = {{0, 19, {{0, 9}, {10, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}};
    // Merging units 1 and 2 also joins their paragraphs, 0 to 19 and 21 to 31, into 0 to 31. The
    // second one's span moves by 21 to become 21 to 31 and unites with 10 to 19 into 10 to 31. An
    // id in the change is s_ and the unit's start in the whole text. The HTML keeps a line break
    // that the unit's text shows as a space.
    const Case cases[] = {
        {"two sentences of a line", 0, true, true,
         {{0, 19, {{0, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}},
         {"It rains. It pours.", "Next line.", "After a blank line."},
         {"combine", {"s_0", "s_10", "It rains. It pours."}}},
        {"a CR LF pair between them counts once", 1, true, true,
         {{0, 31, {{0, 9}, {10, 31}}}, {33, 52, {{0, 19}}}},
         {"It rains.", "It pours. Next line.", "After a blank line."},
         {"combine", {"s_10", "s_21", "It pours.<br/>Next line."}}},
        {"an empty line between them forbids it", 2, false, true,
         {{0, 19, {{0, 9}, {10, 19}}}, {21, 52, {{0, 31}}}},
         {"It rains.", "It pours.", "Next line. After a blank line."},
         {"combine", {"s_21", "s_33", "Next line.<br/><br/>After a blank line."}}},
        {"the last unit", 3, false, false, unchanged, {"It rains.", "It pours.", "Next line.", "After a blank line."}, {}},
        {"no unit", -1, false, false, unchanged, {"It rains.", "It pours.", "Next line.", "After a blank line."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto processor = segmented_text(kLines);
        ASSERT_EQ(processor->paragraphs, unchanged);
        EXPECT_EQ(processor->can_merge_units(c.unit), c.can_merge);
        // Fresh for each case, so a refused merge must leave it empty.
        PREVIEW_CHANGE change;
        EXPECT_EQ(processor->merge_units(c.unit, change), c.merges);
        EXPECT_EQ(processor->paragraphs, c.paragraphs);
        EXPECT_EQ(unit_texts(*processor), c.units);
        EXPECT_EQ(change, c.change);
    }
}

// In the grouped case position 52 is the space that stands for the break and tab at bytes 52 and
// 53. Cutting there divides the paragraph too. The new one starts at 54 and its spans count from
// there: 147 - 54 = 93, 148 - 54 = 94 and 212 - 54 = 158.
TEST(TxtSplit, PositionsInTheUnitText) {
    struct Case {
        const char* name;
        std::string text;
        CLanguageSupport* language;
        std::uint32_t options;
        int unit;
        // A byte offset into the unit's text as unit_texts returns it, so 3 stands behind one
        // Chinese character.
        std::size_t position;
        // The query accepts positions strictly inside the unit. split_unit is stricter: it refuses
        // position 1 of the first unit and changes nothing.
        bool can_split;
        bool splits;
        std::vector<TEXT_PARAGRAPH> paragraphs;
        std::vector<std::string> units;
        PREVIEW_CHANGE change;
    };
    const std::vector<TEXT_PARAGRAPH> lines = {{0, 19, {{0, 9}, {10, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}};
    const std::vector<std::string> line_units = {"It rains.", "It pours.", "Next line.", "After a blank line."};
    // A blank at the cut belongs to neither part, so positions 2 and 3 of "It rains." both give 0
    // to 2 and 3 to 9. The change lists both ids, then the HTML of the left part, of the blanks
    // between and of the right part. The middle is empty where no blank was cut, as at byte 18.
    const Case cases[] = {
        {"behind a single ASCII letter", kLines, nullptr, 0, 0, 1, true, false, lines, line_units, {}},
        {"at the space between two words",
         kLines,
         nullptr,
         0,
         0,
         2,
         true,
         true,
         {{0, 19, {{0, 2}, {3, 9}, {10, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}},
         {"It", "rains.", "It pours.", "Next line.", "After a blank line."},
         {"split", {"s_0", "s_3", "It", "&nbsp;", "rains."}}},
        {"behind the space between two words",
         kLines,
         nullptr,
         0,
         0,
         3,
         true,
         true,
         {{0, 19, {{0, 2}, {3, 9}, {10, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}},
         {"It", "rains.", "It pours.", "Next line.", "After a blank line."},
         {"split", {"s_0", "s_3", "It", "&nbsp;", "rains."}}},
        {"in front of the last character",
         kLines,
         nullptr,
         0,
         1,
         8,
         true,
         true,
         {{0, 19, {{0, 9}, {10, 18}, {18, 19}}}, {21, 31, {{0, 10}}}, {33, 52, {{0, 19}}}},
         {"It rains.", "It pours", ".", "Next line.", "After a blank line."},
         {"split", {"s_10", "s_18", "It pours", "", "."}}},
        {"at the end of the unit", kLines, nullptr, 0, 0, 9, false, false, lines, line_units, {}},
        {"at the start of the unit", kLines, nullptr, 0, 0, 0, false, false, lines, line_units, {}},
        {"no unit", kLines, nullptr, 0, 4, 2, false, false, lines, line_units, {}},
        {"behind the first Chinese character",
         "你好。再见。",
         chinese_support(),
         0,
         0,
         3,
         true,
         true,
         {{0, 18, {{0, 3}, {3, 9}, {9, 18}}}},
         {"你", "好。", "再见。"},
         {"split", {"s_0", "s_3", "你", "", "好。"}}},
        {"at a line break of a grouped paragraph",
         kWrappedText,
         nullptr,
         IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT,
         0,
         52,
         true,
         true,
         {{0, 52, {{0, 52}}}, {54, 212, {{0, 93}, {94, 158}}}},
         {"This is a long paragraph of text that was wrapped by",
          "an editor at a fixed width so that every line is of the same length and the sentence runs on.",
          "Another one starts here and ends on the final line of this text."},
         {"split",
          {"s_0", "s_54", "This is a long paragraph of text that was wrapped by", "<br/>&#x9;",
           "an editor at a fixed width so that every line is of<br/>the same length and the sentence runs on."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto processor = segmented_text(c.text, c.options, c.language ? c.language : testing::english_support());
        EXPECT_EQ(processor->can_split_unit(c.unit, c.position), c.can_split);
        PREVIEW_CHANGE change;
        EXPECT_EQ(processor->split_unit(c.unit, c.position, change), c.splits);
        EXPECT_EQ(processor->paragraphs, c.paragraphs);
        EXPECT_EQ(unit_texts(*processor), c.units);
        EXPECT_EQ(change, c.change);
    }
}

TEST(TxtSplit, SplitThenMergeGivesBackTheParagraphs) {
    for (const std::uint32_t options : {0u, IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT}) {
        SCOPED_TRACE(options);
        auto processor = segmented_text(kWrappedText, options);
        const std::vector<TEXT_PARAGRAPH> original = processor->paragraphs;
        const std::vector<std::string> texts = unit_texts(*processor);
        for (int unit = 0; unit < static_cast<int>(texts.size()); ++unit) {
            // Starts at 2 because split_unit refuses a cut behind a single ASCII letter. Each
            // merge restores the paragraphs before the next split, so the unit numbers and sizes
            // taken from texts stay valid through both loops.
            for (std::size_t position = 2; position < texts[unit].size(); position += 7) {
                PREVIEW_CHANGE change;
                ASSERT_TRUE(processor->split_unit(unit, position, change)) << unit << " " << position;
                ASSERT_TRUE(processor->can_merge_units(unit));
                ASSERT_TRUE(processor->merge_units(unit, change));
                ASSERT_EQ(processor->paragraphs, original) << unit << " " << position;
            }
        }
        EXPECT_EQ(unit_texts(*processor), texts);
    }
}

TEST(TxtDataFileUnits, RecordsFollowSplitsAndMerges) {
    auto processor = segmented_text(kLines);
    auto file = std::make_unique<CDataFile>();
    // The records are filled before the processor is moved into the file, since the local pointer
    // is empty afterwards. They carry the ids 1 to 4.
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    file->rebuild_id_map();
    file->records[0].target = "Il pleut.";
    file->records[1].target = "Il verse.";

    PREVIEW_CHANGE change;
    ASSERT_TRUE(file->split_unit(2, 4, change));
    EXPECT_EQ(change.command, "split");
    ASSERT_EQ(file->records.size(), 5u);
    EXPECT_EQ(file->records[2].source, "Next");
    EXPECT_EQ(file->records[3].source, "line.");
    // The new record takes the next free id although it stands fourth, so after a split ids no
    // longer follow the order of the records.
    EXPECT_EQ(file->records[3].id, 5u);

    ASSERT_TRUE(file->can_merge_units(0));
    ASSERT_TRUE(file->merge_units(0, change));
    EXPECT_EQ(change, (PREVIEW_CHANGE{"combine", {"s_0", "s_10", "It rains. It pours."}}));
    ASSERT_EQ(file->records.size(), 4u);
    EXPECT_EQ(file->records[0].source, "It rains. It pours.");
    // The targets are joined with a space, as the sources are, so neither translation is lost.
    EXPECT_EQ(file->records[0].target, "Il pleut. Il verse.");
    EXPECT_EQ(file->records[1].source, "Next");
    // Unit 2 is now "line.", and the empty line behind it still forbids a merge with the last
    // unit.
    EXPECT_FALSE(file->can_merge_units(2));
}

}  // namespace
}  // namespace qelt

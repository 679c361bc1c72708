// Presentations written by LibreOffice Impress and by python-pptx's authors (see the SOURCES.md
// files): every one opens, with its units in slide order and each slide's notes after it, and
// keeps them through the saved state.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"

namespace qelt {
namespace {

// Opens presentations with the full stop splitter and compares the returned error, the number of
// units and some of their texts with a table. Rows that expect an error end after the count. The
// others are saved, loaded into a second processor and compared unit by unit and text by text. A
// separate test reads the slide and notes bits of the run ids in one of the files, so a unit's
// place in the list is checked against where its first run came from.
struct Case {
    const char* file;
    const char* error;
    std::size_t unit_count;
    std::vector<std::pair<int, const char*>> texts;  // unit index → its text
};

const Case real_presentations[] = {
    {"office/powerpoint/lo-features.pptx",
     "",
     15,
     {{0, "季度报告：第一季度。"},
      {1, "The bold words stay slanted here and red too."},
      {2, "A second sentence follows."},
      {3, "Before the break."},
      {4, "After the break."},
      {5, "Slide  of the deck."},
      {7, "Grouped second shape."},
      {9, "单元格二。"},
      {12, "Speaker notes here."},
      {13, "备注的第二句。"},
      {14, "这是第二张幻灯片。它有两句话。"}}},
    {"office/corpus/pypptx-minimal.pptx", "不支持的pptx文件格式。", 0, {}},
    {"office/corpus/pypptx-mst-placeholders.pptx", "不支持的pptx文件格式。", 0, {}},
    {"office/corpus/pypptx-ph-populated-placeholders.pptx", "", 3, {{0, "Title Text"}, {2, "Body text"}}},
    {"office/corpus/pypptx-prs-notes.pptx", "", 1, {{0, "Notes"}}},
    {"office/corpus/pypptx-shp-autoshape-adjustments.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-shp-freeform.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-shp-groupshape.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-shp-picture.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-shp-shapes.pptx", "", 4, {{0, "shapes[0]"}, {2, "Picture is shapes[2]"}}},
    {"office/corpus/pypptx-sld-background.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-sld-notes.pptx", "", 1, {{0, "Notes"}}},
    {"office/corpus/pypptx-sld-slides.pptx", "没有可翻译的内容。", 0, {}},
    {"office/corpus/pypptx-tbl-cell.pptx", "", 16, {{0, "having custom margins"}, {5, "merged cell"}, {15, "i"}}},
    {"office/corpus/pypptx-txt-font-props.pptx",
     "",
     16,
     {{0, "Italic = True Italic = False Italic = None"}, {1, "A default textbox"}, {15, "POLISH"}}},
    {"office/corpus/pypptx-txt-paragraph-spacing.pptx",
     "",
     8,
     {{0, "Paragraph having space before of no explicit setting"}, {7, "Paragraph having line spacing of 20pt"}}},
};

TEST(PptxRealPresentations, OpenInSlideOrderAndKeepTheirUnitsThroughTheSavedState) {
    for (const Case& c : real_presentations) {
        SCOPED_TRACE(c.file);
        // Both processors of a round hold this splitter's address, so it is declared before them
        // and destroyed after them.
        testing::CFullStopSplitter splitter(true);
        CPptxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        EXPECT_EQ(processor.open_file(testing::test_data_dir() / c.file, options), c.error);
        EXPECT_EQ(processor.units.size(), c.unit_count);
        // A refused file and a file without text both give an error and 0 units, which leaves no
        // texts or state to compare.
        if (*c.error != '\0')
            continue;
        const std::vector<std::string> texts = testing::unit_texts(processor);
        // The table names a sample of the units by index, so gaps such as the one between 5 and 7
        // are units that the count alone covers. An index past the end makes at() throw instead of
        // reading outside the vector.
        for (const auto& [index, text] : c.texts)
            EXPECT_EQ(texts.at(static_cast<std::size_t>(index)), text) << index;

        const std::string state = testing::saved_state(processor);
        CPptxFormatProcessor restored(&splitter);
        std::size_t position = 0;
        ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
        // The reader must stop exactly at the end of what was written: fewer bytes read would put
        // a following state out of step.
        EXPECT_EQ(position, state.size());
        EXPECT_EQ(restored.units, processor.units);
        EXPECT_EQ(testing::unit_texts(restored), texts);
    }
}

// The notes of a slide follow its own units and come before the next slide's.
TEST(PptxRealPresentations, NotesUnitsComeRightAfterTheirSlide) {
    testing::CFullStopSplitter splitter(true);
    CPptxFormatProcessor processor(&splitter);
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / "office/powerpoint/lo-features.pptx", options), "");
    std::vector<bool> in_notes;
    for (const PPTX_UNIT_SPANS unit : processor.units)
        in_notes.push_back((unit.front().run_id & kPptxNotesIdBit) != 0);
    // Units 0 to 11 belong to the first slide, 12 and 13 to its notes, and 14 to the next slide.
    // These are the same indexes as in the first row of the table.
    const std::vector<bool> expected = {false, false, false, false, false, false, false, false,
                                        false, false, false, false, true,  true,  false};
    EXPECT_EQ(in_notes, expected);
    // With the distance bits masked off, the rest of the id must be one slide step, which places
    // the last unit one slide after the first.
    EXPECT_EQ(processor.units.back().front().run_id & ~kPptxDistanceMask, kPptxSlideIdStep);
}

}  // namespace
}  // namespace qelt

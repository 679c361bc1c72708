/*
 * Checks how units are cut in two and joined again, on small documents built in memory and opened
 * through open_document. A split takes a unit and a character position in its text; a merge takes
 * a unit and joins the one after it. The tests compare the texts and often the spans too, since a
 * unit's text leaves out blanks at its ends that its spans still cover. Refused calls must leave
 * the units as they were.
 */
#include <gtest/gtest.h>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_docx;
using testing::paragraph_xml;
using testing::run_xml;

// The splitter is declared before the processor, so it is destroyed after the processor that was
// given its address. open_document builds the whole on the heap and hands out a pointer, which
// keeps that address fixed.
struct OPENED_DOCUMENT {
    testing::TempDir folder;
    testing::CFullStopSplitter splitter{true};
    std::unique_ptr<CDocxFormatProcessor> processor;
};

std::unique_ptr<OPENED_DOCUMENT> open_document(const std::string& body, std::uint32_t options = 0) {
    auto opened = std::make_unique<OPENED_DOCUMENT>();
    std::string error;
    opened->processor = testing::open_docx(opened->folder, make_docx(body), error, options, &opened->splitter);
    EXPECT_EQ(error, "");
    return opened;
}

TEST(DocxSplitMerge, MergeUnitsOfOneRunGivesOneSpan) {
    auto opened = open_document(paragraph_xml({run_xml("One. Two.")}));
    CDocxFormatProcessor& processor = *opened->processor;
    ASSERT_EQ(processor.units.size(), 2u);
    const std::uint32_t run = processor.units[0][0].element_id;
    PREVIEW_CHANGE change;
    ASSERT_TRUE(processor.merge_units(0, change));
    // The one span covers 9 bytes: four for each sentence and the blank between them.
    EXPECT_EQ(processor.units, (std::vector<DOCX_UNIT>{{{run, 0, 9}}}));
    EXPECT_EQ(processor.get_unit_text(0), "One. Two.");
    EXPECT_EQ(change, PREVIEW_CHANGE{});
}

TEST(DocxSplitMerge, MergeKeepsAPictureRunBetweenAsAnEmptySpan) {
    auto opened = open_document(paragraph_xml({run_xml("One."), testing::kPictureRun, run_xml(" Two.")}));
    CDocxFormatProcessor& processor = *opened->processor;
    ASSERT_EQ(processor.units.size(), 2u);
    PREVIEW_CHANGE change;
    ASSERT_TRUE(processor.merge_units(0, change));
    ASSERT_EQ(processor.units[0].size(), 3u);
    // The picture has no text, so its span has length 0; without that span the merged unit would
    // lose the code o:1 checked below.
    EXPECT_EQ(processor.units[0][1].length, 0u);
    EXPECT_EQ(processor.get_unit_text(0), "One. Two.");
    std::vector<TAG_CODE> codes;
    processor.get_unit_tags(codes, 0);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(tag_code_to_text(codes[0]), "o:1");
}

TEST(DocxSplitMerge, RefusedMergesChangeNothing) {
    auto opened = open_document(paragraph_xml({run_xml("First.")}) + paragraph_xml({run_xml("Second.")}));
    CDocxFormatProcessor& processor = *opened->processor;
    const std::vector<DOCX_UNIT> before = processor.units;
    PREVIEW_CHANGE change;
    // Unit 0 is followed by a unit of another paragraph and unit 1 has none after it; -1 and 2
    // name no unit.
    for (const int unit : {-1, 0, 1, 2}) {
        SCOPED_TRACE(unit);
        EXPECT_FALSE(processor.merge_units(unit, change));
        EXPECT_EQ(processor.units, before);
    }
}

TEST(DocxSplitMerge, SplitCases) {
    struct Case {
        const char* name;
        std::string text;
        // Counted in characters of the unit text, whereas the spans count bytes of the run. In the
        // full-width case position 2 follows two letters of three bytes each, so the first span
        // has length 6.
        std::size_t position;
        bool splits;
        std::vector<std::string> texts;
        std::vector<DOCX_UNIT> spans;  // with element id 0 standing for the run
    };
    // In the first case the position is 5, the T, yet the first span ends at 4: the blank goes to
    // the second span, {4, 5}, and is left out of its text.
    const Case cases[] = {
        {"at the second sentence", "One. Two.", 5, true, {"One.", "Two."}, {{{0, 0, 4}}, {{0, 4, 5}}}},
        {"inside a run of blanks", "One.   Two.", 4, true, {"One.", "Two."}, {{{0, 0, 4}}, {{0, 4, 7}}}},
        {"full-width letters count once",
         "\xEF\xBC\xA1\xEF\xBC\xA2 cd", 2, true, {"AB", "cd"}, {{{0, 0, 6}}, {{0, 6, 3}}}},
        {"at position 0", "One. Two.", 0, false, {"One. Two."}, {}},
        {"at the end", "One. Two.", 9, false, {"One. Two."}, {}},
        {"beyond the end", "One. Two.", 20, false, {"One. Two."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_document(paragraph_xml({run_xml(c.text)}), IMPORT_BY_PARAGRAPH);
        CDocxFormatProcessor& processor = *opened->processor;
        ASSERT_EQ(processor.units.size(), 1u);
        const std::uint32_t run = processor.units[0][0].element_id;
        PREVIEW_CHANGE change;
        EXPECT_EQ(processor.split_unit(0, c.position, change), c.splits);
        EXPECT_EQ(testing::unit_texts(processor), c.texts);
        if (!c.splits)
            continue;
        std::vector<DOCX_UNIT> expected = c.spans;
        for (DOCX_UNIT& unit : expected)
            for (UNIT_SPAN& span : unit)
                span.element_id = run;
        EXPECT_EQ(processor.units, expected);
    }
}

TEST(DocxSplitMerge, SplitThenMergeGivesTheUnitBack) {
    auto opened = open_document(paragraph_xml({run_xml("Left "), run_xml("bold", "<w:b/>"), run_xml(" right.")}),
                                IMPORT_BY_PARAGRAPH);
    CDocxFormatProcessor& processor = *opened->processor;
    const std::string text = processor.get_unit_text(0);
    ASSERT_EQ(text, "Left bold right.");
    PREVIEW_CHANGE change;
    // Position 7 is inside the bold run: 5 characters of the first run and 2 of the bold one. The
    // merge has to join both pieces of that run again.
    ASSERT_TRUE(processor.split_unit(0, 7, change));
    EXPECT_EQ(testing::unit_texts(processor), (std::vector<std::string>{"Left bo", "ld right."}));
    ASSERT_TRUE(processor.can_merge_units(0));
    ASSERT_TRUE(processor.merge_units(0, change));
    EXPECT_EQ(testing::unit_texts(processor), (std::vector<std::string>{text}));
}

TEST(DocxSplitMerge, SpanNamingNothingIsLostFromBothParts) {
    auto opened = open_document(paragraph_xml({run_xml("One. Two.")}), IMPORT_BY_PARAGRAPH);
    CDocxFormatProcessor& processor = *opened->processor;
    // No element of the document has this id. The split has to go through and drop the span
    // instead of giving it to either part.
    processor.units[0].push_back({0x7FFFFF, 0, 0});
    PREVIEW_CHANGE change;
    ASSERT_TRUE(processor.split_unit(0, 5, change));
    for (const DOCX_UNIT& unit : processor.units)
        for (const UNIT_SPAN& span : unit)
            EXPECT_NE(span.element_id, 0x7FFFFFu);
}

TEST(DocxSplitMerge, SplitFindsItsPlaceAcrossBlanksBesideCodes) {
    const std::string field = "<w:fldSimple w:instr=\" DATE \"><w:r><w:t>1/1/2020</w:t></w:r></w:fldSimple>";
    struct Case {
        const char* name;
        std::string paragraph;
        const char* coded;     // the unit as imported
        const char* split_at;  // the text the second unit starts with
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // The text holds the blanks on both sides of the field; the field, at the end of the first
        // part, stays in the document outside both.
        {"field between blanks", paragraph_xml({run_xml("Printed on "), field, run_xml(" by the office.")}),
         "Printed on {o:1} by the office.", "by", {"Printed on", "by the office."}},
        {"link after a blank",
         paragraph_xml({run_xml("One "), testing::hyperlink_xml("rIdL", {run_xml("awesome link")}), run_xml(".")}),
         "One {lnk:1}awesome link{/lnk}.", "link", {"One awesome", "link."}},
        {"bold after a blank", paragraph_xml({run_xml("Plain "), run_xml("bold words", "<w:b/>"), run_xml(" end.")}),
         "Plain {b}bold words{/b} end.", "words", {"Plain bold", "words end."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_document(c.paragraph);
        CDocxFormatProcessor& processor = *opened->processor;
        ASSERT_EQ(testing::coded_unit_text(processor, 0), c.coded);
        const std::string text = processor.get_unit_text(0);
        PREVIEW_CHANGE change;
        // The position is that of the word the second part starts with, after the blank. In the
        // link case that is 12 in "One awesome link.", and the blank at 11 shows in neither text.
        ASSERT_TRUE(processor.split_unit(0, text.find(c.split_at), change));
        EXPECT_EQ(testing::unit_texts(processor), c.texts);
    }
}

}  // namespace
}  // namespace qelt

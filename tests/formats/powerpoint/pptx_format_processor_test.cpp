/*
 * Builds small presentations in memory, opens them with CPptxFormatProcessor and checks the
 * translation units it cuts from slides and notes. A unit is a list of spans, each naming a run by
 * id with a character offset and a length. The tests compare those spans, the texts and codes
 * built from them, and the lookups that lead from a run and offset back to a unit. Expected spans
 * depend on the splitter passed in: one counts the blanks after a full stop into the sentence, the
 * other leaves them out.
 */
#include "formats/powerpoint/pptx_format_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_test_documents.h"
#include "formats/run_element_id.h"
#include "project/file_format_processor.h"

namespace qelt {
namespace {

using testing::group_shape;
using testing::pptx_run;
using testing::PPTX_TEST_SLIDE;
using testing::table_frame;
using testing::text_shape;

// Cuts after a full stop and the blanks that follow it, as the rules of a language do.
testing::CFullStopSplitter& sentence_splitter() {
    // Static because the processors are given its address; it has to outlive every one of them.
    static testing::CFullStopSplitter splitter(true);
    return splitter;
}

// The first string of each slide is its shapes and the second its notes. With options left at 0
// the text is cut by sentences; IMPORT_BY_PARAGRAPH turns that off.
std::unique_ptr<CPptxFormatProcessor> open(const testing::TempDir& folder, const std::vector<PPTX_TEST_SLIDE>& slides,
                                           std::string& error, std::uint32_t options = 0) {
    return testing::open_pptx(folder, testing::make_pptx(slides), error, options, &sentence_splitter());
}

// The spans of every unit with their ids left out, and the texts with codes in braces.
struct UNITS_SEEN {
    std::vector<std::vector<std::pair<std::uint32_t, std::int32_t>>> pieces;  // (offset, length)
    std::vector<std::string> coded;
};

// Run ids are dropped because they follow from where the run stands in the XML, so a table of
// expected values could not state them without repeating the layout of the test document.
UNITS_SEEN seen(const CPptxFormatProcessor& processor) {
    UNITS_SEEN out;
    for (std::size_t i = 0; i < processor.units.size(); ++i) {
        // The new row is added even when the unit has no spans, so row i of pieces belongs to unit
        // i, as entry i of coded does.
        auto& pieces = out.pieces.emplace_back();
        for (const PPTX_RUN_SPAN& span : processor.units[i])
            pieces.emplace_back(span.offset, span.length);
        out.coded.push_back(testing::coded_unit_text(processor, static_cast<int>(i)));
    }
    return out;
}

using PIECES = std::vector<std::vector<std::pair<std::uint32_t, std::int32_t>>>;

struct UnitCase {
    const char* name;
    std::vector<PPTX_TEST_SLIDE> slides;
    std::uint32_t options;
    std::vector<std::string> coded;  // unit texts with their codes
    // An empty list means that only the texts are compared, not that the units have no spans.
    PIECES pieces;                   // checked when not empty
};

// Length -1 runs to the end of the run. In "One. Two." the first span is {0, 5}, four characters
// and the blank, yet the unit's text is "One."; the second starts at 5 and is 4 long. Over the
// runs "One ", "two.  Three" and " four." the first unit takes all of run one and 6 characters of
// run two, and the second goes on from offset 6 and takes all 6 characters of run three. A run of
// only blanks at the end of a paragraph stays in the unit with length 0.
const UnitCase unit_cases[] = {
    {"two sentences of one run", {{text_shape({pptx_run("One. Two.")}), ""}}, 0, {"One.", "Two."},
     {{{0, 5}}, {{5, 4}}}},
    {"paragraph mode keeps the run whole", {{text_shape({pptx_run("One. Two.")}), ""}}, IMPORT_BY_PARAGRAPH,
     {"One. Two."}, {{{0, -1}}}},
    {"a line break between runs ends the unit even in paragraph mode",
     {{text_shape({pptx_run("First") + "<a:br/>" + pptx_run("second")}), ""}}, IMPORT_BY_PARAGRAPH,
     {"First", "second"}, {{{0, -1}}, {{0, -1}}}},
    {"a paragraph starting with line breaks gives no empty unit",
     {{text_shape({"<a:br/><a:br/>" + pptx_run("Text")}), ""}}, 0, {"Text"}, {}},
    {"shapes, a group and a table in element order, then notes, then the next slide",
     {{text_shape({pptx_run("Shape one.")}) + group_shape(text_shape({pptx_run("In group.")}) +
                                                          group_shape(text_shape({pptx_run("Deeper.")}))) +
           table_frame({{pptx_run("A1."), pptx_run("B1.")}, {pptx_run("A2."), pptx_run("B2.")}}) +
           text_shape({pptx_run("Shape two.")}),
       text_shape({pptx_run("Notes one.")})},
      {text_shape({pptx_run("Next slide.")}), ""}},
     0,
     {"Shape one.", "In group.", "Deeper.", "A1.", "B1.", "A2.", "B2.", "Shape two.", "Notes one.", "Next slide."},
     {}},
    {"a field gives no unit and no text",
     {{text_shape({pptx_run("Slide ") + "<a:fld id=\"{1}\" type=\"slidenum\"><a:t>3</a:t></a:fld>" +
                   pptx_run("of ten"),
                   "<a:fld id=\"{2}\" type=\"slidenum\"><a:t>4</a:t></a:fld>"}),
       ""}},
     0, {"Slide of ten"}, {}},
    {"a second run with properties gives one code where its text starts; the first gives none",
     {{text_shape({pptx_run("Plain ", "b=\"1\"") + pptx_run("bold", "b=\"1\"") + pptx_run(" end")}), ""}}, 0,
     {"Plain {s:1}bold end"}, {}},
    {"trailing blanks of the last run lie outside the last span",
     {{text_shape({pptx_run("Words.  "), pptx_run("Text") + pptx_run("   ")}), ""}}, IMPORT_BY_PARAGRAPH,
     {"Words.", "Text"}, {{{0, 6}}, {{0, -1}, {0, 0}}}},
    {"sentences over runs; the blank between them belongs to neither",
     {{text_shape({pptx_run("One ") + pptx_run("two.  Three") + pptx_run(" four.")}), ""}}, 0,
     {"One two.", "Three four."}, {{{0, -1}, {0, 6}}, {{6, -1}, {0, 6}}}},
    {"runs whose text cannot be read give nothing",
     {{text_shape({"<a:r><a:t/></a:r><a:r><a:rPr/></a:r><a:r><a:t>a<a:x/>b</a:t></a:r>" + pptx_run("Kept")}), ""}},
     0, {"Kept"}, {}},
    {"Chinese text and escaped characters come decoded",
     {{text_shape({pptx_run("第一句。&lt;标记&gt; &amp; 更多")}), ""}}, 0, {"第一句。<标记> & 更多"}, {}},
};

TEST(PptxFormatProcessor, CutsSlideTextIntoUnitsWithCodes) {
    for (const UnitCase& c : unit_cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        const auto processor = open(folder, c.slides, error, c.options);
        // Not fatal, so a wrong message is reported together with the units; the processor is
        // dereferenced right after.
        EXPECT_EQ(error, "");
        const UNITS_SEEN units = seen(*processor);
        EXPECT_EQ(units.coded, c.coded);
        if (!c.pieces.empty()) {
            EXPECT_EQ(units.pieces, c.pieces);
        }
        // Three blank records are put in first, so get_segments has to replace what the vector
        // holds instead of appending. Ids count from 1: unit 0 comes back as record id 1.
        std::vector<CTranslationRecord> records(3);
        ASSERT_EQ(processor->get_segments(records), c.coded.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].id, i + 1);
            EXPECT_EQ(records[i].source, processor->get_unit_text(static_cast<int>(i)));
        }
    }
}

TEST(PptxFormatProcessor, RefusesWhatItCannotOpen) {
    testing::TempDir folder;
    std::string error;
    // A field gives no unit and the second slide is empty, so the package opens but leaves nothing
    // to translate, which is an error with its own message.
    open(folder, {{text_shape({"<a:fld id=\"{1}\"><a:t>1</a:t></a:fld>"}), ""}, {"", ""}}, error);
    EXPECT_EQ(error, "没有可翻译的内容。");
    testing::open_pptx(folder, "not a zip archive at all", error);
    EXPECT_EQ(error, "不支持的pptx文件格式。");
    // A well-formed package of another kind gets the same answer as bytes that are no zip archive.
    testing::open_pptx(folder, testing::make_docx("<w:p/>"), error);
    EXPECT_EQ(error, "不支持的pptx文件格式。");
    // The helpers start from bytes, so a path with no file behind it has to go to open_file
    // directly. Only the presence of a message is checked, not its wording.
    CPptxFormatProcessor processor(&sentence_splitter());
    std::uint32_t options = 0;
    EXPECT_NE(processor.open_file(folder / "missing.pptx", options), "");
}

TEST(PptxFormatProcessor, UnitsOfSlidesPastTheThousandTwentyFourthAreNotMade) {
    // The slides in front stay empty and give no units, so units 0 and 1 are the text and the
    // notes of index 1023, the last slide that is read for units.
    std::vector<PPTX_TEST_SLIDE> slides(1025);
    slides[1023] = {text_shape({pptx_run("Slide 1024.")}), text_shape({pptx_run("Notes 1024.")})};
    slides[1024] = {text_shape({pptx_run("Slide 1025.")}), text_shape({pptx_run("Notes 1025.")})};
    testing::TempDir folder;
    std::string error;
    const auto processor = open(folder, slides, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(testing::unit_texts(*processor), (std::vector<std::string>{"Slide 1024.", "Notes 1024."}));
    // Masking off the distance leaves the part of the id that names the slide. It counts from
    // zero, so slide 1024 gives 1023 steps, and its notes have the same value with kPptxNotesIdBit
    // added.
    EXPECT_EQ(processor->units[0][0].run_id & ~kPptxDistanceMask, 1023u * kPptxSlideIdStep);
    EXPECT_EQ(processor->units[1][0].run_id & ~kPptxDistanceMask, 1023u * kPptxSlideIdStep | kPptxNotesIdBit);
}

// The id of an item is its distance from the root element's name, so an item a megabyte or more
// into its part would name another slide's item; it gets no id, and its text no unit.
TEST(PptxFormatProcessor, ItemsAMegabyteIntoTheirPartGetNoId) {
    // The long name attribute pushes whatever follows it past 0x100000 characters. The shape
    // itself has no text, so it adds no unit of its own.
    const std::string padding = "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"" + std::string(0x100000, 'x') +
                                "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
    testing::TempDir folder;
    std::string error;
    const auto processor = open(
        folder, {{text_shape({pptx_run("Near.")}) + padding + text_shape({pptx_run("Far.")}), ""},
                 {text_shape({pptx_run("Second slide.")}), ""}},
        error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(testing::unit_texts(*processor), (std::vector<std::string>{"Near.", "Second slide."}));
    // Unit 1 is on the second slide, hence exactly one step: the padding of the first slide does
    // not carry over into the distances of the next part.
    EXPECT_EQ(processor->units[1][0].run_id & ~kPptxDistanceMask, kPptxSlideIdStep);
}

TEST(PptxFormatProcessor, CodesStopAtTheHighestNumber) {
    // No text here has a full stop, so all 70 runs fall into unit 0. The first gives no code,
    // which leaves 69 runs competing for the TAG_MAX_NUMBER codes.
    std::string runs = pptx_run("r0", "b=\"1\"");
    for (int i = 1; i < 70; ++i)
        runs += pptx_run(" r" + std::to_string(i), i % 2 == 0 ? "b=\"1\"" : "i=\"1\"");
    testing::TempDir folder;
    std::string error;
    const auto processor = open(folder, {{text_shape({runs}), ""}}, error);
    ASSERT_EQ(error, "");
    std::vector<TAG_CODE> codes;
    ASSERT_EQ(processor->get_unit_tags(codes, 0), TAG_MAX_NUMBER);
    for (std::size_t n = 0; n < codes.size(); ++n)
        EXPECT_EQ(tag_number(codes[n]), n + 1);
    std::vector<const XML_NODE*> properties;
    // Each code has one properties node, so the runs beyond the limit must not add nodes either.
    processor->build_unit_text(processor->units[0], codes, properties);
    EXPECT_EQ(properties.size(), TAG_MAX_NUMBER);
}

TEST(PptxFormatProcessor, ElementRangesAndLookupsCountCharacters) {
    testing::TempDir folder;
    std::string error;
    const auto processor =
        open(folder, {{text_shape({pptx_run("Intro  middle. Last."), pptx_run("é\xE2\x80\x94x") + pptx_run(" Tail.")}),
                       ""}},
             error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(testing::unit_texts(*processor),
              (std::vector<std::string>{"Intro  middle.", "Last.", "é\xE2\x80\x94x Tail."}));
    const std::uint32_t first_run = processor->units[0][0].run_id;
    const std::string r1 = run_element_name(first_run);
    // A range is start~end with the end exclusive, and an offset of 0 is left out. "Intro
    // middle." is 14 characters and its blank the fifteenth, so unit 0 ends at 15, where unit 1
    // starts; "Last." takes it to 20. Unit 2 starts in one run and ends after the 6 characters of
    // the next.
    EXPECT_EQ(processor->get_unit_element_id(0), r1 + "~" + r1 + ":15");
    EXPECT_EQ(processor->get_unit_element_id(1), r1 + ":15~" + r1 + ":20");
    const std::uint32_t second_run = processor->units[2][0].run_id;
    const std::string r2 = run_element_name(second_run);
    const std::string r3 = run_element_name(processor->units[2][1].run_id);
    EXPECT_EQ(processor->get_unit_element_id(2), r2 + "~" + r3 + ":6");
    EXPECT_EQ(processor->get_unit_element_id(3), "");

    struct Lookup {
        std::string element;
        std::size_t offset;
        int unit;
    };
    // Offset 14 is the blank after the first full stop and still belongs to unit 0; 20 is one past
    // the text and belongs to none. The last three names are not those of a run: no number,
    // another first letter, and a character too many.
    const Lookup lookups[] = {
        {r1, 0, 0}, {r1, 14, 0}, {r1, 15, 1}, {r1, 19, 1}, {r1, 20, -1}, {r2, 2, 2},
        {r3, 4, 2}, {"r", 0, -1}, {"x1", 0, -1}, {r1 + "z", 0, -1},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.element + ":" + std::to_string(l.offset));
        EXPECT_EQ(processor->find_unit_at(l.element, l.offset), l.unit);
    }
}

// The second sentence starts after the blanks that follow the first one's cut.
TEST(PptxFormatProcessor, BlanksBetweenTwoSentencesBelongToNoUnit) {
    testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_pptx(folder, testing::make_pptx({{text_shape({pptx_run("Aa.  Bb.")}), ""}}),
                                              error, 0, &testing::full_stop_splitter());
    ASSERT_EQ(error, "");
    // The first span's run id is used for both, so this also checks that the two sentences lie in
    // the same run. In "Aa.  Bb." the characters 0 to 2 are the first unit, 3 and 4 the blanks, 5
    // to 7 the second.
    ASSERT_EQ(processor->units,
              (CPptxUnits{{{processor->units[0][0].run_id, 0, 3}}, {{processor->units[0][0].run_id, 5, 3}}}));
    const std::string run = run_element_name(processor->units[0][0].run_id);
    EXPECT_EQ(processor->find_unit_at(run, 2), 0);
    EXPECT_EQ(processor->find_unit_at(run, 3), -1);
    EXPECT_EQ(processor->find_unit_at(run, 4), -1);
    EXPECT_EQ(processor->find_unit_at(run, 5), 1);
}

TEST(PptxFormatProcessor, OutOfRangeUnitsAnswerEmpty) {
    testing::TempDir folder;
    std::string error;
    const auto processor = open(folder, {{text_shape({pptx_run("Only.")}), ""}}, error);
    std::vector<TAG_CODE> codes{1};
    // With one unit in the document these are the index below the first, the one just past the
    // last, and one far outside.
    for (const int unit : {-1, 1, 1000}) {
        EXPECT_EQ(processor->get_unit_text(unit), "");
        EXPECT_EQ(processor->get_unit_tags(codes, unit), 0u);
        EXPECT_EQ(processor->get_unit_location(unit), nullptr);
        EXPECT_EQ(processor->get_unit_element_id(unit), "");
    }
    EXPECT_NE(processor->get_unit_location(0), nullptr);
}

TEST(PptxFormatProcessor, CloneRebuildsThePackage) {
    testing::TempDir folder;
    std::string error;
    const auto processor = open(folder, {{text_shape({pptx_run("One. Two.")}), ""}}, error);
    const std::unique_ptr<CFileFormatProcessor> copy = processor->clone();
    ASSERT_NE(copy, nullptr);
    // The cast is unchecked and relies on clone returning the processor's own class. The reference
    // is valid only while copy owns the object.
    auto& pptx = static_cast<CPptxFormatProcessor&>(*copy);
    EXPECT_EQ(pptx.units, processor->units);
    // The text index is not carried over; the copy starts without one although its units are
    // equal.
    EXPECT_EQ(pptx.text_index(), nullptr);
    EXPECT_EQ(testing::unit_texts(pptx), testing::unit_texts(*processor));
    // Two bytes are no readable package. That clone now fails shows that it works from
    // document_bytes and not from the units already in memory.
    processor->document_bytes.assign({'P', 'K'});
    EXPECT_EQ(processor->clone(), nullptr);
}

TEST(PptxFormatProcessor, FileFilterAndFactory) {
    // The factory hands back the base class, so format_id is what tells callers which format they
    // hold.
    const std::unique_ptr<CFileFormatProcessor> processor = new_pptx_format_processor(&sentence_splitter());
    EXPECT_EQ(processor->format_id, FILE_FORMAT_PPTX);
    const FILE_FILTER filter = processor->get_file_filter();
    EXPECT_EQ(filter.description, u"Power Point文件(*.pptx)");
    EXPECT_EQ(filter.extension, u"pptx");
}

}  // namespace
}  // namespace qelt

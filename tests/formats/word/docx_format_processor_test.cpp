/*
 * Opens small generated .docx packages, and one sample file, through the document processor and
 * checks how body text, footnotes, headers and footers become translatable units. A test assembles
 * WordprocessingML with the XML helpers, packs it with make_docx and opens it from a temporary
 * folder; an empty error string means success, after which the test reads units, tag codes and
 * element ids. A unit is a list of spans that point into runs by element id, start and length, so
 * many expectations are character offsets. A clone has no readable units until
 * prepare_preview_model has run on it.
 */
#include "formats/word/docx_format_processor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_docx;
using testing::paragraph_xml;
using testing::run_xml;

// Writes each code as {text@offset} in list order, so a mismatch prints readable tags: a closing
// bold at offset 5 becomes {/b@5}. Codes that share an offset keep their order, so the
// expectations fix that order too.
std::string tag_texts(const std::vector<TAG_CODE>& codes) {
    std::string out;
    for (const TAG_CODE code : codes)
        out += "{" + tag_code_to_text(code) + "@" + std::to_string(tag_offset(code)) + "}";
    return out;
}

std::string unit_tags(const CDocxFormatProcessor& processor, int unit) {
    std::vector<TAG_CODE> codes;
    processor.get_unit_tags(codes, unit);
    return tag_texts(codes);
}

TEST(DocxFormatProcessor, UnitsOfDocuments) {
    const std::string mark_start = "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>";
    const std::string mark_end = "<w:bookmarkEnd w:id=\"1\"/>";
    // Deleted text sits in w:delText, so "gone" has to stay out of the unit text while the
    // deletion itself still counts as a mark.
    const std::string deletion = "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>gone</w:delText></w:r></w:del>";
    struct Case {
        const char* name;
        std::string body;
        std::uint32_t options;
        std::vector<std::string> texts;
        std::vector<std::string> tags;  // of each unit, when given
    };
    // Offsets count characters of the finished unit text, after blanks are folded. In "Keep
    // these." the bookmark start stands at 4, and the bookmark end and the deletion both stand at
    // 10, numbered 1 to 3 in document order. Formatting that already holds where the unit begins
    // gets no opening code, so "Bold plain" has just {/b@5}. The four blanks between x and y fold
    // into one although they are spread over two runs.
    const Case cases[] = {
        {"two sentences of one run", paragraph_xml({run_xml("Hello world. Next one.")}), 0,
         {"Hello world.", "Next one."}, {}},
        {"paragraph mode cuts after line breaks",
         paragraph_xml({"<w:r><w:t>abc</w:t><w:br/><w:t>def</w:t></w:r>", run_xml("ghi")}), IMPORT_BY_PARAGRAPH,
         {"abc", "def", "ghi"}, {}},
        {"blanks fold into one space", paragraph_xml({run_xml("  x  "), run_xml("  y  ")}), 0, {"x y"}, {}},
        {"full-width letters fold to ASCII", paragraph_xml({run_xml("\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3")}), 0,
         {"ABC"}, {}},
        {"bold ends where w:val is 0", paragraph_xml({run_xml("Bold ", "<w:b/>"), run_xml("plain", "<w:b w:val=\"0\"/>")}),
         0, {"Bold plain"}, {"{/b@5}"}},
        {"italic ends where w:val is false",
         paragraph_xml({run_xml("Lean ", "<w:i/>"), run_xml("straight", "<w:i w:val=\"false\"/>")}), 0,
         {"Lean straight"}, {"{/i@5}"}},
        {"formatting opens and closes", paragraph_xml({run_xml("a "), run_xml("bold", "<w:b/>"), run_xml(" end")}), 0,
         {"a bold end"}, {"{b@2}{/b@6}"}},
        // A blank held back before a code is written in front of it, so the code stands after it.
        {"a picture that opens the unit has no code", paragraph_xml({testing::kPictureRun, run_xml("After.")}), 0, {"After."},
         {""}},
        {"a picture inside a unit is an object", paragraph_xml({run_xml("Left "), testing::kPictureRun, run_xml("right.")}), 0,
         {"Left right."}, {"{o:1@5}"}},
        {"paragraphs of blanks give no unit", paragraph_xml({run_xml("   ")}) + paragraph_xml({run_xml("Text")}), 0,
         {"Text"}, {}},
        {"double strike and superscript",
         paragraph_xml({run_xml("x"), run_xml("y", "<w:dstrike/><w:vertAlign w:val=\"superscript\"/>"), run_xml("z")}),
         0, {"xyz"}, {"{str:2@1}{sup@1}{/str@2}{/sub@2}"}},
        // Only a mark between two runs of one formatting needs a code: where the formatting
        // changes, the export puts it back before the run of the next stretch, and marks outside
        // a unit's runs stay where they stand.
        {"marks between runs of one formatting",
         paragraph_xml({run_xml("Keep"), mark_start, run_xml(" these"), mark_end, deletion, run_xml(".")}), 0,
         {"Keep these."}, {"{m:1@4}{m:2@10}{m:3@10}"}},
        {"a mark after a blank, which stays one",
         paragraph_xml({run_xml("Keep "), mark_start, mark_end, run_xml(" these.")}), 0, {"Keep these."},
         {"{m:1@5}{m:2@5}"}},
        {"marks where the formatting changes",
         paragraph_xml({run_xml("a "), mark_start, run_xml("b", "<w:b/>"), mark_end, run_xml(" c.")}), 0, {"a b c."},
         {"{b@2}{/b@3}"}},
        {"marks outside the unit's runs", paragraph_xml({mark_start, run_xml("All "), run_xml("of it."), mark_end}), 0,
         {"All of it."}, {""}},
        {"a mark between two units", paragraph_xml({run_xml("One. "), mark_start, run_xml("Two.")}), 0,
         {"One.", "Two."}, {"", ""}},
        {"a mark inside a hyperlink",
         paragraph_xml({run_xml("See "), testing::hyperlink_xml("rIdL", {run_xml("a"), mark_start, run_xml("b")}),
                        run_xml(".")}),
         0, {"See ab."}, {"{lnk:1@4}{/lnk@6}"}},
        {"a mark before the unit's first character", paragraph_xml({run_xml("  "), mark_start, run_xml("Text.")}), 0,
         {"Text."}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the processor and so destroyed after it, which keeps the folder in place
        // for the processor's whole life.
        testing::TempDir folder;
        std::string error;
        auto processor = testing::open_docx(folder, make_docx(c.body), error, c.options);
        EXPECT_EQ(error, "");
        EXPECT_EQ(testing::unit_texts(*processor), c.texts);
        // An empty list checks no tags at all, while a list that holds an empty string requires
        // the unit to have none.
        for (std::size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(unit_tags(*processor, static_cast<int>(i)), c.tags[i]) << i;
    }
}

// Pins the span arithmetic of one run of 22 characters. "Hello world." takes 12 from offset 0, the
// blank at 12 belongs to neither unit, and "Next one." takes 9 from offset 13. The element range
// of the second unit therefore runs from 13 to 22, one past its last character.
TEST(DocxFormatProcessor, SentencesOfOneRunShareItWithTrimmedSpans) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml({run_xml("Hello world. Next one.")})), error);
    // ASSERT rather than EXPECT, because the next line indexes units[0][0] and would read outside
    // the vector without it.
    ASSERT_EQ(processor->units.size(), 2u);
    const std::uint32_t run = processor->units[0][0].element_id;
    EXPECT_EQ(processor->units[0], (DOCX_UNIT{{run, 0, 12}}));
    EXPECT_EQ(processor->units[1], (DOCX_UNIT{{run, 13, 9}}));
    EXPECT_EQ(processor->get_unit_element_id(1), "r" + [&] {
        // Room for the eight hexadecimal digits of a 32-bit id and the terminating null.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%x", run);
        return std::string(hex);
    }() + ":13~r" + [&] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%x", run);
        return std::string(hex);
    }() + ":22");
}

// Input that is no zip package and a package without text fail with different messages. Neither a
// picture nor a run of blanks counts as content, so the last two cases share one message.
TEST(DocxFormatProcessor, OpeningFailures) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"not a package", "not a zip at all", "不支持的docx文件格式。"},
        {"only a picture", make_docx(paragraph_xml({testing::kPictureRun})), "没有可翻译的内容。"},
        {"no text", make_docx(paragraph_xml({run_xml("   ")})), "没有可翻译的内容。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        testing::open_docx(folder, c.bytes, error);
        EXPECT_EQ(error, c.error);
    }
}

// The reference sits in the same run as "Claim." and gets its code at offset 6, right behind the
// text. The separator footnote holds no text and gives no unit, so the footnote's unit comes
// third, after the two of the body.
TEST(DocxFormatProcessor, FootnoteReferenceAndFootnoteUnits) {
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml(
        {"<w:r><w:t>Claim.</w:t><w:footnoteReference w:id=\"1\"/></w:r>", run_xml(" More.")});
    parts.footnotes = "<w:footnote w:id=\"0\" w:type=\"separator\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                      "<w:footnote w:id=\"1\"><w:p><w:r><w:t>The source.</w:t></w:r></w:p></w:footnote>";
    testing::TempDir folder;
    std::string error;
    // Handed over as a pointer, so it must live as long as the processor may use it; being
    // declared first, it is destroyed later.
    testing::CFullStopSplitter splitter(true);
    auto processor = testing::open_docx(folder, make_docx(parts), error, 0, &splitter);
    ASSERT_EQ(error, "");
    EXPECT_EQ(testing::unit_texts(*processor), (std::vector<std::string>{"Claim.", "More.", "The source."}));
    EXPECT_EQ(unit_tags(*processor, 0), "{ref:1@6}");
    // Footnote content has an id range of its own, from 0x80000000 up to but not including
    // 0xA0000000. That keeps it apart from the ids of 0xC0000000 and above by which
    // header_footer_texts picks its units.
    EXPECT_GE(processor->units[2][0].element_id, 0x80000000u);
    EXPECT_LT(processor->units[2][0].element_id, 0xA0000000u);
}

// Text on both sides keeps the pictures inside one unit, since a picture that opens a unit gets no
// code. Of the 65 objects 63 receive codes, the last one numbered 63, while the table still
// records 65 entries.
TEST(DocxFormatProcessor, ObjectsBeyondSixtyThreeKeepCountingWithoutCodes) {
    std::vector<std::string> runs{run_xml("Start")};
    for (int i = 0; i < 65; ++i)
        runs.push_back(testing::kPictureRun);
    runs.push_back(run_xml("end."));
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml(runs)), error);
    ASSERT_EQ(error, "");
    std::vector<TAG_CODE> codes;
    UNIT_TAG_TABLE table;
    processor->build_unit_text(0, codes, table);
    EXPECT_EQ(codes.size(), 63u);
    EXPECT_EQ(table[TAG_OBJECT].size(), 65u);
    EXPECT_EQ(tag_number(codes.back()), 63u);
}

// "One. Two." gives units 0 and 1, so -1 and 2 are the nearest invalid indexes on either side.
TEST(DocxFormatProcessor, QueriesOutOfRange) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml({run_xml("One. Two.")})), error);
    for (const int unit : {-1, 2}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(processor->get_unit_text(unit), "");
        // Filled beforehand, so that the check below proves the call empties the list instead of
        // leaving old codes in it.
        std::vector<TAG_CODE> codes{1};
        EXPECT_EQ(processor->get_unit_tags(codes, unit), 0u);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(processor->get_unit_location(unit), nullptr);
        EXPECT_EQ(processor->get_unit_element_id(unit), "");
        EXPECT_FALSE(processor->can_merge_units(unit));
        EXPECT_FALSE(processor->can_split_unit(unit, 1));
    }
    // A merge joins a unit with the one after it, so unit 0 can merge and unit 1, the last,
    // cannot.
    EXPECT_TRUE(processor->can_merge_units(0));
    EXPECT_FALSE(processor->can_merge_units(1));
}

// A split has to leave text on both sides, so 0 and 5, the two ends of the five-character text,
// are refused. Positions 2 and 3, before and after the blank, are accepted like those inside a
// word.
TEST(DocxFormatProcessor, SplitPositions) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml({run_xml("ab cd")})), error);
    ASSERT_EQ(processor->get_unit_text(0), "ab cd");
    struct Case {
        std::size_t position;
        bool splits;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(processor->can_split_unit(0, c.position), c.splits);
    }
}

// An element range names text runs, so a unit whose single span is an inline object has none and
// returns an empty id.
TEST(DocxFormatProcessor, UnitOfOnlyAFieldHasNoElementRange) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(
        folder,
        make_docx(paragraph_xml({run_xml("Page"), "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>",
                                 run_xml(" of the text.")})),
        error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(processor->units.size(), 1u);
    ASSERT_EQ(processor->units[0].size(), 3u);
    const UNIT_SPAN field = processor->units[0][1];
    ASSERT_TRUE(processor->element_index()->inline_object_map.contains(field.element_id));
    // The document itself yields one unit, with the field between two runs, so the field-only unit
    // is appended by hand to the public list. Unit 0 contains the same span and still has a range,
    // thanks to its runs.
    processor->units.push_back({field});
    EXPECT_EQ(processor->get_unit_element_id(1), "");
    EXPECT_NE(processor->get_unit_element_id(0), "");
}

// The units cover offsets 0 to 11 and 13 to 21 of the run, so 11 and 14 fall inside them and 30
// lies past the text. A run id that does not exist and an id of another form give -1 as well.
TEST(DocxFormatProcessor, FindUnitAtCharacterOffsets) {
    testing::TempDir folder;
    std::string error;
    auto processor =
        testing::open_docx(folder, make_docx(paragraph_xml({run_xml("Hello world. Next one.")})), error);
    char id[16];
    std::snprintf(id, sizeof id, "r%x", processor->units[0][0].element_id);
    EXPECT_EQ(processor->find_unit_at(id, 0), 0);
    EXPECT_EQ(processor->find_unit_at(id, 11), 0);
    EXPECT_EQ(processor->find_unit_at(id, 14), 1);
    EXPECT_EQ(processor->find_unit_at(id, 30), -1);
    EXPECT_EQ(processor->find_unit_at("r0", 0), -1);
    EXPECT_EQ(processor->find_unit_at("x", 0), -1);
}

// The clone is usable as an object at once, but its unit texts are empty until
// prepare_preview_model has been called, so units must not be read before that.
TEST(DocxFormatProcessor, CloneHasTheSameUnitsOnceItsModelIsBuilt) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml({run_xml("One. Two.")})), error);
    std::unique_ptr<CFileFormatProcessor> copy = processor->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_unit_text(0), "");
    copy->prepare_preview_model();
    EXPECT_EQ(copy->get_unit_text(1), "Two.");
    EXPECT_EQ(copy->get_file_filter().description, u"Word文件(*.docx)");
    EXPECT_EQ(copy->get_file_filter().extension, u"docx");
}

// Chooses units by the id range of their first span and keeps the unit order. front() needs each
// unit to hold at least one span.
std::vector<std::string> header_footer_texts(const CDocxFormatProcessor& processor) {
    std::vector<std::string> texts;
    for (std::size_t unit = 0; unit < processor.units.size(); ++unit)
        if (processor.units[unit].front().element_id >= 0xC0000000u)
            texts.push_back(processor.get_unit_text(static_cast<int>(unit)));
    return texts;
}

TEST(DocxFormatProcessor, FirstPageAndEvenPageHeadersAndFootersGiveUnits) {
    // The first section of this document shows a first-page header besides its default header.
    testing::CFullStopSplitter splitter(true);
    CDocxFormatProcessor processor(&splitter);
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / "office/word/pydocx-sections.docx", options), "");
    EXPECT_EQ(header_footer_texts(processor),
              (std::vector<std::string>{"First-page header", "Header of the second section",
                                        "Default header of the first section", "Default footer of the first section",
                                        "Footer of the second section"}));

    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Body.")});
    parts.headers = {paragraph_xml({run_xml("Even pages.")}), paragraph_xml({run_xml("Every page.")}),
                     paragraph_xml({run_xml("First page.")})};
    // Matched with the headers above by position, so "Even pages." is the even header and "First
    // page." the first-page one.
    parts.header_kinds = {"even", "default", "first"};
    testing::TempDir folder;
    std::string error;
    auto generated = testing::open_docx(folder, make_docx(parts), error);
    ASSERT_EQ(error, "");
    std::vector<std::string> texts = header_footer_texts(*generated);
    // Sorted because this half checks that the three headers give units, not in which order; the
    // sample document above does fix the order.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Even pages.", "Every page.", "First page."}));
}

}  // namespace
}  // namespace qelt

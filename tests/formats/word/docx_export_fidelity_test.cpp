// Exports of small documents whose untranslated content must come out as it went in: objects
// inside a sentence, blanks next to codes, underline kinds, character styles and fonts, bookmark
// ranges and points, tracked insertions and content controls. Each document (tests/data/office/word/fidelity,
// made by make_documents.py there) is translated by upper-casing every unit, which keeps the codes
// at their offsets, and the exported main part is read as text.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

std::filesystem::path fidelity_document(std::string_view name) {
    return testing::test_data_dir() / "office/word/fidelity" / name;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct FIDELITY_EXPORT {
    std::vector<std::string> coded_units;  // as imported
    std::string original;                  // the imported main part
    std::string exported;                  // the exported main part
    std::vector<std::string> reimported;   // unit texts of the export
};

// Exports the document with every unit upper-cased; `keep_marks` false leaves the codes of marks
// out of the translations, as a translation typed without them or taken from a memory has none.
FIDELITY_EXPORT export_upper_cased(std::string_view name, bool keep_marks = true) {
    FIDELITY_EXPORT result;
    testing::TempDir folder;
    testing::CFullStopSplitter splitter(true);
    CDocxFormatProcessor processor(&splitter);
    std::uint32_t options = 0;
    EXPECT_EQ(processor.open_file(fidelity_document(name), options), "");
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    for (int unit = 0; unit < static_cast<int>(records.size()); ++unit) {
        result.coded_units.push_back(testing::coded_unit_text(processor, unit));
        records[unit].target = upper(processor.get_unit_text(unit));
        std::vector<TAG_CODE> tags;
        processor.get_unit_tags(tags, unit);
        if (!keep_marks)
            std::erase_if(tags, [](TAG_CODE code) { return tag_kind(code) == TAG_MARK; });
        records[unit].target_tags = tags;
    }
    const auto& imported = processor.main_part()->head.bytes;
    result.original.assign(imported.begin(), imported.end());
    const std::filesystem::path out = folder / "out.docx";
    EXPECT_EQ(processor.export_records(out, records, {}, 0), "");
    testing::expect_sound_package(out);
    CDocxFormatProcessor again(&splitter);
    EXPECT_EQ(again.open_file(out, options), "");
    if (again.main_part() == nullptr)
        return result;
    const auto& bytes = again.main_part()->head.bytes;
    result.exported.assign(bytes.begin(), bytes.end());
    result.reimported = testing::unit_texts(again);
    return result;
}

// The text between the first `open` and the following `close`; empty when either is missing.
std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
    const std::size_t start = text.find(open);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = text.find(close, start + open.size());
    return end == std::string_view::npos ? std::string_view{} : text.substr(start, end + close.size() - start);
}

TEST(DocxExportFidelity, ObjectInsideASentenceIsWrittenOnceInItsOwnRunProperties) {
    const FIDELITY_EXPORT footnote = export_upper_cased("footnote-inside-sentence.docx");
    ASSERT_EQ(footnote.coded_units, (std::vector<std::string>{"Ouch{ref:1}.", "A note of some length."}));
    EXPECT_EQ(occurrences(footnote.exported, "<w:footnoteReference"), 1u) << footnote.exported;
    EXPECT_NE(footnote.exported.find("<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr>"
                                     "<w:footnoteReference w:id=\"1\"/></w:r>"),
              std::string::npos)
        << footnote.exported;
    EXPECT_EQ(footnote.reimported, (std::vector<std::string>{"OUCH.", "A NOTE OF SOME LENGTH."}));

    const FIDELITY_EXPORT drawing = export_upper_cased("drawing-inside-sentence.docx");
    ASSERT_EQ(drawing.coded_units, (std::vector<std::string>{"Look at{o:1} this."}));
    EXPECT_EQ(occurrences(drawing.exported, "<w:drawing>"), 1u) << drawing.exported;
    EXPECT_EQ(occurrences(drawing.exported, "<wp:docPr "), 1u) << drawing.exported;
}

TEST(DocxExportFidelity, BlankBeforeACodeStaysBeforeIt) {
    const FIDELITY_EXPORT link = export_upper_cased("hyperlink-after-space.docx");
    EXPECT_EQ(link.coded_units, (std::vector<std::string>{"One {lnk:1}awesome link{/lnk}."}));
    EXPECT_EQ(between(link.exported, "<w:hyperlink", "</w:hyperlink>"),
              "<w:hyperlink r:id=\"rIdL\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr>"
              "<w:t>AWESOME LINK</w:t></w:r></w:hyperlink>");
    EXPECT_NE(link.exported.find("<w:t xml:space=\"preserve\">ONE </w:t></w:r><w:hyperlink"), std::string::npos)
        << link.exported;

    const FIDELITY_EXPORT field = export_upper_cased("simple-field.docx");
    EXPECT_EQ(field.coded_units, (std::vector<std::string>{"Printed on {o:1} by the office."}));
    EXPECT_NE(field.exported.find("PRINTED ON </w:t></w:r><w:fldSimple"), std::string::npos) << field.exported;
    EXPECT_NE(field.exported.find("</w:fldSimple><w:r><w:t xml:space=\"preserve\"> BY THE OFFICE.</w:t>"),
              std::string::npos)
        << field.exported;
}

TEST(DocxExportFidelity, UnderlineKeepsItsKind) {
    const FIDELITY_EXPORT underline = export_upper_cased("underline-single.docx");
    EXPECT_EQ(underline.coded_units, (std::vector<std::string>{"The {u}Sunset{/u} Tree"}));
    EXPECT_NE(underline.exported.find("<w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>SUNSET</w:t>"), std::string::npos)
        << underline.exported;
    EXPECT_EQ(underline.exported.find("<w:u/>"), std::string::npos);
}

TEST(DocxExportFidelity, CharacterStyleAndFontStayWithTheirText) {
    const FIDELITY_EXPORT styled = export_upper_cased("character-style-and-font.docx");
    EXPECT_EQ(styled.coded_units,
              (std::vector<std::string>{"E = mc{s:1}2{s:2} and the {f:1}printf{f:2} call."}));
    EXPECT_NE(styled.exported.find("<w:rPr><w:rStyle w:val=\"Superscript\"/></w:rPr><w:t>2</w:t></w:r>"),
              std::string::npos)
        << styled.exported;
    EXPECT_NE(styled.exported.find("<w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr>"
                                   "<w:t>PRINTF</w:t></w:r>"),
              std::string::npos)
        << styled.exported;
    // Back to the default: the text after each stretch has neither the style nor the font.
    EXPECT_NE(styled.exported.find("<w:r><w:t xml:space=\"preserve\"> AND THE </w:t></w:r>"), std::string::npos)
        << styled.exported;
    EXPECT_NE(styled.exported.find("<w:r><w:t xml:space=\"preserve\"> CALL.</w:t></w:r>"), std::string::npos)
        << styled.exported;
}

// True when the pieces occur in the text in this order.
bool in_order(std::string_view text, const std::vector<std::string_view>& pieces) {
    std::size_t from = 0;
    for (const std::string_view piece : pieces) {
        const std::size_t at = text.find(piece, from);
        if (at == std::string_view::npos)
            return false;
        from = at + piece.size();
    }
    return true;
}

// A bookmark between runs of one formatting holds the words it held, and a point stays a point
// where it stood: each of their ends is a code that the translation carries.
TEST(DocxExportFidelity, BookmarkKeepsItsRangeAroundText) {
    const FIDELITY_EXPORT bookmark = export_upper_cased("bookmark-range.docx");
    ASSERT_EQ(bookmark.coded_units, (std::vector<std::string>{"Seven with {m:1}bookmarked words{m:2}."}));
    EXPECT_TRUE(in_order(bookmark.exported, {">SEVEN WITH <", "<w:bookmarkStart w:id=\"0\" w:name=\"target\"/>",
                                             ">BOOKMARKED WORDS<", "<w:bookmarkEnd w:id=\"0\"/>", ">.<"}))
        << bookmark.exported;
    EXPECT_EQ(occurrences(bookmark.exported, "<w:bookmarkStart"), 1u);
    EXPECT_EQ(occurrences(bookmark.exported, "<w:bookmarkEnd"), 1u);
}

TEST(DocxExportFidelity, PointBookmarkStaysAPoint) {
    const FIDELITY_EXPORT bookmark = export_upper_cased("bookmark-point.docx");
    ASSERT_EQ(bookmark.coded_units, (std::vector<std::string>{"A point bookmark {m:1}{m:2}in the middle."}));
    EXPECT_TRUE(in_order(bookmark.exported,
                         {">A POINT BOOKMARK <",
                          "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>",
                          ">IN THE MIDDLE.<"}))
        << bookmark.exported;
    EXPECT_EQ(occurrences(bookmark.exported, "<w:bookmarkStart"), 1u);
}

// Marks where the formatting changes need no code: they go back before the translated run of
// the stretch they stood before.
TEST(DocxExportFidelity, MarksBetweenRunsGoBackBetweenTheTranslatedRuns) {
    const FIDELITY_EXPORT marks = export_upper_cased("marks-between-runs.docx");
    ASSERT_EQ(marks.coded_units,
              (std::vector<std::string>{"The {b}bold{/b} words and {i}italic{/i} end.", "Go to the bookmark."}));
    EXPECT_TRUE(in_order(marks.exported, {">THE <", "<w:bookmarkStart w:id=\"1\" w:name=\"target\"/>", ">BOLD<",
                                          "<w:bookmarkEnd w:id=\"1\"/>", "> WORDS AND <",
                                          "<w:proofErr w:type=\"spellStart\"/>", ">ITALIC<",
                                          "<w:proofErr w:type=\"spellEnd\"/>", "<w:del ", "removed", "> END.<"}))
        << marks.exported;
    EXPECT_EQ(occurrences(marks.exported, "<w:bookmarkStart"), 1u);
    EXPECT_EQ(occurrences(marks.exported, "<w:proofErr"), 2u);
    EXPECT_EQ(occurrences(marks.exported, "removed"), 1u);
}

// Marks between runs of the same formatting stand inside one run of the translation, which has
// no place for them but the codes they have: a range keeps its words, a point and a deletion stay
// between the words they stood between. A translation without those codes (typed without them, or
// from a memory) loses no mark: each goes to the edge of the translated run that holds its
// stretch, a range start before it, every other mark after it, side by side marks in their order.
TEST(DocxExportFidelity, MarksBetweenRunsOfOneFormattingKeepTheirPlaceBetweenTheWords) {
    EXPECT_EQ(export_upper_cased("marks-same-formatting.docx").coded_units,
              (std::vector<std::string>{"Seven with {m:1}bookmarked words{m:2} and a {m:3}{m:4}{m:5}point{b} in bold.",
                                        "Go to the bookmark."}));
    struct Case {
        const char* name;
        const char* file;
        bool keep_marks;
        std::vector<std::string_view> order;  // pieces of the exported main part, in this order
    };
    const Case cases[] = {
        {"codes kept", "marks-same-formatting.docx", true,
         {">SEVEN WITH <", "<w:bookmarkStart w:id=\"3\" w:name=\"target\"/>", ">BOOKMARKED WORDS<",
          "<w:bookmarkEnd w:id=\"3\"/>", "> AND A <",
          "<w:bookmarkStart w:id=\"4\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"4\"/><w:del ", "removed", "</w:del>",
          ">POINT<", "> IN BOLD.<"}},
        {"codes left out", "marks-same-formatting.docx", false,
         {"<w:bookmarkStart w:id=\"3\" w:name=\"target\"/>", ">SEVEN WITH BOOKMARKED WORDS AND A POINT<",
          "<w:bookmarkEnd w:id=\"3\"/>",
          "<w:bookmarkStart w:id=\"4\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"4\"/>", "<w:del ", "removed",
          "> IN BOLD.<"}},
        {"a deletion's code left out", "tracked-insertion.docx", false, {">AND THESE.<", "<w:del ", "removed words"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FIDELITY_EXPORT marks = export_upper_cased(c.file, c.keep_marks);
        EXPECT_TRUE(in_order(marks.exported, c.order)) << marks.exported;
        for (const std::string_view mark : {"<w:bookmarkStart", "<w:bookmarkEnd", "<w:del "})
            EXPECT_EQ(occurrences(marks.exported, mark), occurrences(marks.original, mark)) << mark;
    }
}

// An editing permission keeps the words it allowed, around formatted words or between runs of one
// formatting.
TEST(DocxExportFidelity, PermissionRangeKeepsTheWordsItHeld) {
    const FIDELITY_EXPORT marks = export_upper_cased("permission-between-runs.docx");
    ASSERT_EQ(marks.coded_units.size(), 2u);
    EXPECT_TRUE(in_order(marks.exported, {">ONLY <", "<w:permStart w:id=\"7\" w:edGrp=\"everyone\"/>", ">THESE WORDS<",
                                          "<w:permEnd w:id=\"7\"/>", "> MAY BE EDITED.<", ">EDIT <",
                                          "<w:permStart w:id=\"8\" w:edGrp=\"everyone\"/>", ">HERE<",
                                          "<w:permEnd w:id=\"8\"/>", "> ONLY.<"}))
        << marks.exported;
    EXPECT_EQ(occurrences(marks.exported, "<w:permStart"), 2u);
    EXPECT_EQ(occurrences(marks.exported, "<w:permEnd"), 2u);
}

TEST(DocxExportFidelity, TrackedInsertionAndContentControlAreTranslatedWhereTheyStand) {
    const FIDELITY_EXPORT inserted = export_upper_cased("tracked-insertion.docx");
    EXPECT_EQ(inserted.coded_units,
              (std::vector<std::string>{"Keep these {lnk:1}inserted words {/lnk}and these{m:1}."}));
    EXPECT_NE(between(inserted.exported, "<w:ins ", "</w:ins>").find("INSERTED WORDS"), std::string_view::npos)
        << inserted.exported;
    EXPECT_LT(inserted.exported.find("</w:ins>"), inserted.exported.find("AND THESE"));
    EXPECT_LT(inserted.exported.find("KEEP THESE"), inserted.exported.find("<w:ins "));
    // The deleted words stay once in the paragraph, between the words that stood around them.
    EXPECT_TRUE(in_order(inserted.exported, {">AND THESE<", "<w:del ", "removed words", "</w:del>", ">.<"}))
        << inserted.exported;
    EXPECT_EQ(occurrences(inserted.exported, "removed words"), 1u);

    const FIDELITY_EXPORT control = export_upper_cased("inline-content-control.docx");
    EXPECT_EQ(control.coded_units, (std::vector<std::string>{"Dear {lnk:1}Customer Name{/lnk}, welcome aboard."}));
    const std::string_view sdt = between(control.exported, "<w:sdt>", "</w:sdt>");
    EXPECT_NE(sdt.find("<w:sdtPr><w:alias w:val=\"Name\"/></w:sdtPr><w:sdtContent>"), std::string_view::npos)
        << control.exported;
    EXPECT_NE(sdt.find("CUSTOMER NAME"), std::string_view::npos) << control.exported;
    EXPECT_LT(control.exported.find("DEAR"), control.exported.find("<w:sdt>"));
    EXPECT_LT(control.exported.find("</w:sdt>"), control.exported.find("WELCOME ABOARD"));

    const FIDELITY_EXPORT block = export_upper_cased("block-content-control.docx");
    EXPECT_EQ(block.reimported, (std::vector<std::string>{"TEXT INSIDE A BLOCK CONTROL.", "PLAIN PARAGRAPH."}));
}

}  // namespace
}  // namespace qelt

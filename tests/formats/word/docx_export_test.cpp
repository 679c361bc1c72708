/*
 * Writes translations into Word documents and checks what a second reading of the result gives.
 * The usual path starts in open_export, which opens a package built in memory and fetches its
 * records; a test then fills target and target_tags, by hand, from brace notation or through
 * mark_all. After that export_records writes out.docx into the test's own temporary folder, and a
 * fresh processor with the same splitter reopens it. Some tests compare units, codes and link
 * targets, while others search the XML of the main part, where exact runs matter. The tests on
 * saving look at the returned message and at the files left in the folder, and the last one runs
 * sample documents through the same path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"
#include "base/zip_archive.h"

namespace qelt {
namespace {

using testing::make_docx;
using testing::paragraph_xml;
using testing::run_xml;

// A processor over a document, with one record per unit.
struct EXPORTED {
    // Members are destroyed in reverse order, so the processor goes before the splitter it was
    // given a pointer to, and the folder goes after both. Keep the processor below these two when
    // adding members.
    testing::TempDir folder;
    testing::CFullStopSplitter splitter{true};
    std::unique_ptr<CDocxFormatProcessor> processor;
    std::vector<CTranslationRecord> records;
};

std::unique_ptr<EXPORTED> open_export(const std::string& bytes, std::uint32_t options = 0) {
    // Lives on the heap so that the splitter's address, handed to open_docx below, stays the same
    // when the result is returned to the test.
    auto opened = std::make_unique<EXPORTED>();
    std::string error;
    opened->processor = testing::open_docx(opened->folder, bytes, error, options, &opened->splitter);
    // The function returns a value, so the fatal ASSERT macros, which need a void function, can't
    // be used here. A failure is recorded and the code goes on.
    EXPECT_EQ(error, "");
    opened->processor->get_segments(opened->records);
    return opened;
}

// The mark goes in front and leaves the end of the text alone, so a marked sentence still ends
// where the splitter expects it to and comes back as one unit.
std::string marked(const std::string& text) { return "[译]" + text; }

// Every unit translated with its codes, which move with the text.
void mark_all(EXPORTED& opened) {
    // Code offsets count bytes, not characters. The mark is a bracket, one three-byte UTF-8
    // character and a bracket, so the shift is 5, and a code at offset 6 of the source moves to 11
    // in the target.
    const auto shift = static_cast<std::uint32_t>(marked("").size());
    // Records and units share one index: record 3 holds the text of unit 3, so the same number
    // serves both the record and get_unit_tags.
    for (std::size_t unit = 0; unit < opened.records.size(); ++unit) {
        CTranslationRecord& record = opened.records[unit];
        record.target = marked(record.source);
        std::vector<TAG_CODE> tags;
        opened.processor->get_unit_tags(tags, static_cast<int>(unit));
        for (TAG_CODE& code : tags)
            code = tag_with_offset(code, tag_offset(code) + shift);
        // Without the codes a translated unit would lose the formatting and links of its source,
        // as the tests on dropped codes show.
        record.target_tags = tags;
    }
}

// The unit texts of an exported document, opened again the same way.
std::vector<std::string> reimported(EXPORTED& opened, const EXPORT_OPTIONS& options = {}, int mode = 0,
                                    std::uint32_t import_options = 0) {
    // The name is fixed, so a second call with the same EXPORTED writes over the first result.
    // Callers may also read this file after the call, as the test on sample documents does.
    const std::filesystem::path out = opened.folder / "out.docx";
    // export_records reports by text: an empty string is success and anything else is the message
    // of the failure.
    EXPECT_EQ(opened.processor->export_records(out, opened.records, options, mode), "");
    CDocxFormatProcessor again(&opened.splitter);
    // The import options apply to this second reading alone. With IMPORT_BY_PARAGRAPH the result
    // has one unit per paragraph, even when the records came from a document opened by sentence.
    EXPECT_EQ(again.open_file(out, import_options), "");
    return testing::unit_texts(again);
}

// Gives what reimported should return after mark_all. The source texts have to be in the order of
// the units, since the lists are compared place by place.
std::vector<std::string> marked_texts(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts)
        out.push_back(marked(text));
    return out;
}

// No record gets a target here, so the export has to fall back on the source text of each unit.
TEST(DocxExport, UntranslatedDocumentGivesTheSameUnits) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("One. Two.")}) + paragraph_xml({run_xml("Three.")})));
    EXPECT_EQ(reimported(*opened), testing::unit_texts(*opened->processor));
}

// The first paragraph gives a unit over three runs, one of them bold, followed by a second unit
// that begins inside the last of those runs. The second paragraph has a tab inside its text.
TEST(DocxExport, TranslationsReplaceTheirUnits) {
    auto opened =
        open_export(make_docx(paragraph_xml({run_xml("Plain "), run_xml("bold", "<w:b/>"), run_xml(" end. Next.")}) +
                              paragraph_xml({run_xml("Tab\there.")})));
    // Taken before the records change, so the expected texts come from the document as it was
    // opened.
    const std::vector<std::string> source = testing::unit_texts(*opened->processor);
    mark_all(*opened);
    EXPECT_EQ(reimported(*opened), marked_texts(source));
}

TEST(DocxExport, FormattingCodesBecomeRunProperties) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("xy")})));
    opened->records[0].target = "ab";
    // Bold opens at offset 0 and closes at offset 1, which makes the "a" bold and leaves the "b"
    // plain. The source has no bold, so the property must come from the codes.
    opened->records[0].target_tags = {TAG_BOLD, tag_with_offset(TAG_BOLD | TAG_CLOSING_BIT, 1)};
    const std::filesystem::path out = opened->folder / "out.docx";
    ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
    CDocxFormatProcessor again(&opened->splitter);
    std::uint32_t options = 0;
    ASSERT_EQ(again.open_file(out, options), "");
    EXPECT_EQ(again.get_unit_text(0), "ab");
    std::vector<TAG_CODE> codes;
    again.get_unit_tags(codes, 0);
    // Two codes went out and one comes back. Formatting that a unit already starts with gets no
    // code of its own, so the opening at offset 0 disappears and what remains is the closing code
    // at offset 1.
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(tag_code_to_text(codes[0]), "/b");
    EXPECT_EQ(tag_offset(codes[0]), 1u);
}

TEST(DocxExport, FootnoteReferenceFollowsItsCode) {
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({"<w:r><w:t>Claim.</w:t><w:footnoteReference w:id=\"1\"/></w:r>", run_xml(" More.")});
    parts.footnotes = "<w:footnote w:id=\"1\"><w:p><w:r><w:t>The source.</w:t></w:r></w:p></w:footnote>";
    auto opened = open_export(make_docx(parts));
    // Stops the test before records are reached by index. The three are the two sentences of the
    // body and, after them, the text of the footnote.
    ASSERT_EQ(opened->records.size(), 3u);
    mark_all(*opened);
    opened->records[0].target = "断言.";
    // Offset 7 is the end of the target in bytes: two characters of three bytes each and a full
    // stop. The reference therefore has to stand behind the full stop, as it does in the source.
    // This assignment replaces the shifted code that mark_all had set.
    opened->records[0].target_tags = {tag_with_offset(tag_with_number(TAG_FOOTNOTE, 1), 7)};
    const std::filesystem::path out = opened->folder / "out.docx";
    ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
    CDocxFormatProcessor again(&opened->splitter);
    std::uint32_t options = 0;
    ASSERT_EQ(again.open_file(out, options), "");
    EXPECT_EQ(testing::unit_texts(again), (std::vector<std::string>{"断言.", "[译]More.", "[译]The source."}));
    std::vector<TAG_CODE> codes;
    again.get_unit_tags(codes, 0);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(tag_code_to_text(codes[0]), "ref:1");
}

// A paragraph with two outside links and one link to a bookmark of the document.
testing::DOCX_PARTS linked_document() {
    // The runs inside the links carry this style so that a test can see whether a rebuilt link
    // takes its look from the source.
    const std::string link_style = "<w:rStyle w:val=\"Hyperlink\"/>";
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Read "), testing::hyperlink_xml("rIdL1", {run_xml("the manual", link_style)}),
                                run_xml(" or "), testing::hyperlink_xml("rIdL2", {run_xml("the guide", link_style)}),
                                run_xml(".")}) +
                 paragraph_xml({"<w:hyperlink w:anchor=\"top\">" + run_xml("Back to the top.", link_style) +
                                "</w:hyperlink>"});
    // The second address has its ampersand written as an XML entity. link_targets is expected to
    // give it back in this same escaped form, so the tests compare with the escaped text too.
    parts.relationships = testing::hyperlink_relationship("rIdL1", "https://example.com/manual") +
                          testing::hyperlink_relationship("rIdL2", "https://example.com/guide?a=1&amp;b=2");
    return parts;
}

// The addresses that the unit's links point at, in code order: the relationship target of an
// outside link, "#" and the bookmark of a link inside the document.
std::vector<std::string> link_targets(const CDocxFormatProcessor& processor, int unit) {
    std::vector<TAG_CODE> codes;
    UNIT_TAG_TABLE table;
    processor.build_unit_text(unit, codes, table);
    std::vector<std::string> targets;
    // The table lists the elements behind the codes by kind, and a link's code number is its place
    // in this list counted from 1. The order of the result therefore follows the numbers in the
    // unit.
    for (const XML_NODE* link : table[TAG_LINK]) {
        // The bookmark is looked at first, so a link that had both attributes would be reported by
        // its bookmark and its relationship id would not be used.
        if (const XML_ATTRIBUTE* anchor = find_xml_attribute(*link, "w:anchor")) {
            targets.push_back("#" + std::string(anchor->value));
            continue;
        }
        const XML_ATTRIBUTE* id = find_xml_attribute(*link, "r:id");
        // Relationship ids belong to the part that uses them. This looks in those of the main
        // part, so the unit must come from there and not from a header or footnote.
        const auto& relationships = processor.main_part()->relationships;
        const auto found = id != nullptr ? relationships.find(std::string(id->value)) : relationships.end();
        // A link with no id and one whose id has no relationship both give "(none)", so a broken
        // link shows up as a wrong address in the comparison and not as a shorter list.
        targets.push_back(found != relationships.end() ? found->second.target : "(none)");
    }
    return targets;
}

TEST(DocxExport, LinkCodesRebuildHyperlinksAroundTheirText) {
    struct Case {
        const char* name;
        const char* translation;
        const char* reimported;  // the same number of links renumbers them in text order
        // In the order of the exported text. For the swapped case the numbers come back as 1 and 2
        // again, so the braces can't show which link is which; the addresses do, with the guide
        // before the manual.
        std::vector<std::string> targets;
    };
    const std::string manual = "https://example.com/manual";
    const std::string guide = "https://example.com/guide?a=1&amp;b=2";
    // A code stands after the blank in front of it, so the blank stays outside the link.
    const Case cases[] = {
        {"in order", "Lies {lnk:1}das Handbuch{/lnk} oder {lnk:2}den Leitfaden{/lnk}.",
         "Lies {lnk:1}das Handbuch{/lnk} oder {lnk:2}den Leitfaden{/lnk}.", {manual, guide}},
        {"swapped", "Lies {lnk:2}den Leitfaden{/lnk} oder {lnk:1}das Handbuch{/lnk}.",
         "Lies {lnk:1}den Leitfaden{/lnk} oder {lnk:2}das Handbuch{/lnk}.", {guide, manual}},
        {"one link twice", "Lies {lnk:1}das{/lnk}-{lnk:1}Handbuch{/lnk}.",
         "Lies {lnk:1}das{/lnk}-{lnk:2}Handbuch{/lnk}.", {manual, manual}},
        {"links dropped", "Lies alles.", "Lies alles.", {}},
        {"left open at the end", "Lies {lnk:2}den Leitfaden", "Lies {lnk:1}den Leitfaden", {guide}},
        {"unknown link number", "Lies {lnk:9}hier{/lnk}.", "Lies hier.", {}},
        // A blank before a link code inside the text goes into the link.
        {"blank inside the link", "Lies{lnk:1} das Handbuch{/lnk}.", "Lies{lnk:1} das Handbuch{/lnk}.", {manual}},
        // Formatting inside a link builds on the link's own run properties.
        {"codes next to each other", "Lies {lnk:1}x{b}A{/b}{/lnk}{lnk:2}B{/lnk}.",
         "Lies {lnk:1}x{b}A{lnk:2}{/b}B{/b}{/lnk}.", {manual, guide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so that neither the record's target nor the exported file of
        // the case before can affect this one.
        auto opened = open_export(make_docx(linked_document()));
        // Checks the source numbering that the translations rely on: 1 is the manual and 2 is the
        // guide. Were this to change, the cases below would test something else.
        ASSERT_EQ(testing::coded_unit_text(*opened->processor, 0),
                  "Read {lnk:1}the manual{/lnk} or {lnk:2}the guide{/lnk}.");
        ASSERT_EQ(link_targets(*opened->processor, 0), (std::vector<std::string>{manual, guide}));
        // Reads the brace notation and sets both the plain target text and its target_tags,
        // replacing what the record held.
        testing::set_coded_target(opened->records[0], c.translation);
        const std::filesystem::path out = opened->folder / "out.docx";
        ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
        testing::expect_sound_package(out);
        CDocxFormatProcessor again(&opened->splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(again.open_file(out, options), "");
        EXPECT_EQ(testing::coded_unit_text(again, 0), c.reimported);
        EXPECT_EQ(link_targets(again, 0), c.targets);
        // This unit has no target, so rewriting the paragraph before it must leave its text as it
        // was.
        EXPECT_EQ(again.get_unit_text(1), "Back to the top.");
    }
}

TEST(DocxExport, RunsOfARebuiltHyperlinkLookLikeTheLinksOwn) {
    auto opened = open_export(make_docx(linked_document()));
    // The code of the second link is left out, which should take that link out of the paragraph.
    // The last check of this test looks for its id.
    testing::set_coded_target(opened->records[0], "Lies {lnk:1}das Handbuch{/lnk}.");
    opened->records[1].target = "Nach oben.";
    const std::filesystem::path out = opened->folder / "out.docx";
    ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
    CDocxFormatProcessor again(&opened->splitter);
    std::uint32_t options = 0;
    ASSERT_EQ(again.open_file(out, options), "");
    // The bytes come from the reopened export and not from the document that was exported, so the
    // searches below see the XML as it was written.
    const auto& bytes = again.main_part()->head.bytes;
    const std::string document(bytes.begin(), bytes.end());
    // The comparison is exact, including the blanks. "Lies " ends with one and needs xml:space to
    // keep it, while the link's text and the full stop have no outer blank and are written without
    // that attribute.
    EXPECT_NE(document.find("<w:r><w:t xml:space=\"preserve\">Lies </w:t></w:r>"
                            "<w:hyperlink r:id=\"rIdL1\" w:history=\"1\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/>"
                            "</w:rPr><w:t>das Handbuch</w:t></w:r></w:hyperlink>"
                            "<w:r><w:t>.</w:t></w:r></w:p>"),
              std::string::npos)
        << document;
    // A unit inside a hyperlink keeps its translation there without any code.
    EXPECT_NE(document.find("<w:hyperlink w:anchor=\"top\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr>"
                            "<w:t>Nach oben.</w:t></w:r></w:hyperlink>"),
              std::string::npos)
        << document;
    // Searches the main part, where the hyperlink element would stand. The relationship itself is
    // stored in another part of the package, and this check says nothing about it.
    EXPECT_EQ(document.find("rIdL2"), std::string::npos);
}

TEST(DocxExport, CodesPlaceTheirElementsAgain) {
    // A field spread over five runs, from its begin mark to its end mark. The import gives the
    // whole stretch one object code, and the stored result "7" does not appear in the unit's text.
    const std::string complex_field =
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
        "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // The same idea in one element: its stored result "9" stays out of the unit's text as well,
    // and the whole field is one object code.
    const std::string simple_field = "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>9</w:t></w:r></w:fldSimple>";
    struct Case {
        const char* name;
        std::string paragraph;
        const char* source;       // as imported, codes in braces
        const char* translation;  // the same codes moved
        const char* reimported;   // numbers count again in text order
    };
    // In the last case the translation has code 2 before code 1. After the export the field comes
    // first in the text and is therefore number 1, so the numbers read 1 and 2 again although the
    // elements have changed places.
    const Case cases[] = {
        {"picture", paragraph_xml({run_xml("Left"), testing::kPictureRun, run_xml(" right.")}), "Left{o:1} right.",
         "Rechts und{o:1} links.", "Rechts und{o:1} links."},
        {"simple field", paragraph_xml({run_xml("Total"), simple_field, run_xml(" pages.")}), "Total{o:1} pages.",
         "Seiten insgesamt{o:1}.", "Seiten insgesamt{o:1}."},
        {"complex field", paragraph_xml({run_xml("Page"), complex_field, run_xml(" of the report.")}),
         "Page{o:1} of the report.", "Im Bericht Seite{o:1}.", "Im Bericht Seite{o:1}."},
        {"two objects swapped", paragraph_xml({run_xml("A"), testing::kPictureRun, run_xml("B"), simple_field,
                                               run_xml("C.")}),
         "A{o:1}B{o:2}C.", "X{o:2}Y{o:1}Z.", "X{o:1}Y{o:2}Z."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_export(make_docx(c.paragraph));
        ASSERT_EQ(opened->records.size(), 1u);
        ASSERT_EQ(testing::coded_unit_text(*opened->processor, 0), c.source);
        testing::set_coded_target(opened->records[0], c.translation);
        const std::filesystem::path out = opened->folder / "out.docx";
        ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
        CDocxFormatProcessor again(&opened->splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(again.open_file(out, options), "");
        EXPECT_EQ(testing::coded_unit_text(again, 0), c.reimported);
        std::vector<TAG_CODE> codes;
        UNIT_TAG_TABLE table;
        again.build_unit_text(0, codes, table);
        std::vector<TAG_CODE> source_codes;
        UNIT_TAG_TABLE source_table;
        opened->processor->build_unit_text(0, source_codes, source_table);
        // Both sizes are checked before the loop, because it uses the code numbers and positions
        // as indexes into these lists.
        ASSERT_EQ(table[TAG_OBJECT].size(), source_table[TAG_OBJECT].size());
        ASSERT_EQ(codes.size(), opened->records[0].target_tags.size());
        // Each code brought its own element along, wherever the translation moved it.
        for (std::size_t k = 0; k < codes.size(); ++k) {
            // Numbers count from 1 and the table from 0. In the swapped case the first target code
            // has number 2, which gives entry 1, the simple field; the first code read back has
            // number 1 and must lead to an element of the same name. Since names are compared, a
            // mix-up shows between different kinds of element, such as this picture and field.
            const std::size_t source_entry = tag_number(opened->records[0].target_tags[k]) - 1;
            EXPECT_EQ(table[TAG_OBJECT][tag_number(codes[k]) - 1]->name,
                      source_table[TAG_OBJECT][source_entry]->name);
        }
    }
}

// The main part of the export of the records.
std::string exported_main_part(EXPORTED& opened) {
    const std::filesystem::path out = opened.folder / "out.docx";
    EXPECT_EQ(opened.processor->export_records(out, opened.records, {}, 0), "");
    CDocxFormatProcessor again(&opened.splitter);
    std::uint32_t options = 0;
    EXPECT_EQ(again.open_file(out, options), "");
    // The checks above don't stop the function, so a failed export or open gets this far. The
    // empty result then makes the callers' comparisons fail too, without reading a missing part.
    if (again.main_part() == nullptr)
        return {};
    const auto& bytes = again.main_part()->head.bytes;
    // Copied, because the bytes belong to the processor that ends with this function.
    return std::string(bytes.begin(), bytes.end());
}

// The text of the document's first paragraph, with a label for each element that starts with
// one of the given tag openings.
std::string first_paragraph_text(const std::string& document,
                                 const std::vector<std::pair<std::string_view, std::string_view>>& labels) {
    std::string text;
    // Stops at the first paragraph end, so a paragraph holding another one, as in a text box,
    // would be cut short at the inner end. If the body or the paragraph end is missing, find gives
    // npos and the loop either doesn't run or has nothing sensible to stop at, so pass a whole
    // document.
    for (std::size_t at = document.find("<w:body>"); at < document.find("</w:p>"); ++at) {
        // The fifth character tells a text element from others that begin alike, such as w:tab or
        // w:tbl. The form with a blank covers elements that carry xml:space.
        if (document.compare(at, 5, "<w:t>") == 0 || document.compare(at, 5, "<w:t ") == 0) {
            // Takes what lies between the end of the opening tag and the closing tag. Entities
            // stay as they are written in the XML.
            const std::size_t start = document.find('>', at) + 1;
            text += document.substr(start, document.find("</w:t>", start) - start);
            continue;
        }
        // An opening matches by its first characters, so attributes may follow it. Closing tags
        // start with a slash and add no second label.
        for (const auto& [opening, label] : labels)
            if (document.compare(at, opening.size(), opening) == 0)
                text += label;
    }
    return text;
}

TEST(DocxExport, FormattingCodesTakeTheElementsOfTheirSource) {
    struct Case {
        const char* name;
        std::string paragraph;
        const char* source;       // as imported, codes in braces
        const char* translation;  // codes in braces
        std::vector<std::string> runs;  // that the exported main part holds, in order
    };
    // Underline codes carry no number, so they are matched by order: the first {u} takes the
    // double line and the second the wave. Colours, fonts and styles have numbered codes, and the
    // second number returns to what held before: {clr:2} after the red text gives a run without a
    // colour. In the bold case the codes leave bold out, because the unit starts bold and stays
    // so.
    const Case cases[] = {
        {"underline kinds in order",
         paragraph_xml({run_xml("a "), run_xml("b", "<w:u w:val=\"double\"/>"), run_xml(" c "),
                        run_xml("d", "<w:u w:val=\"wave\"/>"), run_xml(" e.")}),
         "a {u}b{/u} c {u}d{/u} e.", "A {u}B{/u} C {u}D{/u} E.",
         {"<w:rPr><w:u w:val=\"double\"/></w:rPr><w:t>B</w:t>", "<w:rPr><w:u w:val=\"wave\"/></w:rPr><w:t>D</w:t>"}},
        {"an underline the source did not have is a single line", paragraph_xml({run_xml("plain words.")}),
         "plain words.", "{u}PLAIN{/u} WORDS.", {"<w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>PLAIN</w:t>"}},
        {"a colour ends where the source's ended",
         paragraph_xml({run_xml("x "), run_xml("red", "<w:color w:val=\"FF0000\"/>"), run_xml(" y.")}),
         "x {clr:1}red{clr:2} y.", "X {clr:1}RED{clr:2} Y.",
         {"<w:rPr><w:color w:val=\"FF0000\"/></w:rPr><w:t>RED</w:t>", "<w:r><w:t xml:space=\"preserve\"> Y.</w:t>"}},
        {"a font and a character style over a bold run",
         paragraph_xml({run_xml("x ", "<w:b/>"),
                        run_xml("y", "<w:rStyle w:val=\"Code\"/><w:rFonts w:ascii=\"Mono\"/><w:b/>"),
                        run_xml(" z.", "<w:b/>")}),
         "x {s:1}{f:1}y{f:2}{s:2} z.", "X {s:1}{f:1}Y{f:2}{s:2} Z.",
         {"<w:rPr><w:rStyle w:val=\"Code\"/><w:rFonts w:ascii=\"Mono\"/><w:b/></w:rPr><w:t>Y</w:t>",
          "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> Z.</w:t>"}},
        // Properties no code stands for come back with the run whose codes the text carries.
        {"capitals and shading go with their text",
         paragraph_xml({run_xml("x "), run_xml("y", "<w:caps/><w:shd w:fill=\"FFFF00\"/><w:b/><w:bCs/>"),
                        run_xml(" z.")}),
         "x {b}y{/b} z.", "X {b}Y{/b} Z.",
         {"<w:rPr><w:caps/><w:shd w:fill=\"FFFF00\"/><w:b/><w:bCs/></w:rPr><w:t>Y</w:t>",
          "<w:r><w:t xml:space=\"preserve\"> Z.</w:t></w:r>"}},
        {"codes brought together take the properties of the first one's run",
         paragraph_xml({run_xml("a "), run_xml("b", "<w:caps/><w:b/>"), run_xml(" c "), run_xml("d", "<w:i/>"),
                        run_xml(" e.")}),
         "a {b}b{/b} c {i}d{/i} e.", "A {b}{i}BD{/i}{/b} C E.",
         {"<w:rPr><w:caps/><w:b/><w:i/></w:rPr><w:t>BD</w:t>",
          "<w:r><w:rPr><w:b w:val=\"0\"/></w:rPr><w:t xml:space=\"preserve\"> C E.</w:t></w:r>"}},
        {"a link inside a character style keeps the link's own",
         paragraph_xml({run_xml("Read ", "<w:rStyle w:val=\"Emphasis\"/>"),
                        testing::hyperlink_xml("rIdL", {run_xml("the manual", "<w:rStyle w:val=\"Hyperlink\"/>")}),
                        run_xml(" now.", "<w:rStyle w:val=\"Emphasis\"/>")}),
         "Read {lnk:1}the manual{/lnk} now.", "LIES {lnk:1}DAS HANDBUCH{/lnk} JETZT.",
         {"<w:r><w:rPr><w:rStyle w:val=\"Emphasis\"/></w:rPr><w:t xml:space=\"preserve\">LIES </w:t></w:r>",
          "<w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>DAS HANDBUCH</w:t>",
          "<w:r><w:rPr><w:rStyle w:val=\"Emphasis\"/></w:rPr><w:t xml:space=\"preserve\"> JETZT.</w:t></w:r>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_export(make_docx(c.paragraph));
        // A changed import numbering would give the translation's codes another meaning, so the
        // case stops here if the source does not read as expected.
        ASSERT_EQ(testing::coded_unit_text(*opened->processor, 0), c.source);
        testing::set_coded_target(opened->records[0], c.translation);
        const std::string document = exported_main_part(*opened);
        std::size_t at = 0;
        for (const std::string& run : c.runs) {
            // Each search starts where the last run was found, which makes the order of the runs
            // part of the test. After a miss the position is npos, so the runs that follow are
            // reported as missing as well.
            at = document.find(run, at);
            EXPECT_NE(at, std::string::npos) << run << "\n" << document;
        }
        // An underline made from a code must name its kind: the one the source had, or "single"
        // where it had none.
        EXPECT_EQ(document.find("<w:u/>"), std::string::npos);
    }
}

TEST(DocxExport, EveryObjectOfATranslatedUnitIsWrittenOnce) {
    testing::DOCX_PARTS parts;
    // The reference run has a character style of its own, and the check at the end of the loop
    // wants to find it again whatever the translation did with the code.
    parts.body = paragraph_xml({run_xml("Claim"), "<w:r><w:rPr><w:rStyle w:val=\"Ref\"/></w:rPr>"
                                "<w:footnoteReference w:id=\"1\"/></w:r>", run_xml(" and"), testing::kPictureRun,
                                run_xml(" more.")});
    parts.footnotes = "<w:footnote w:id=\"1\"><w:p><w:r><w:t>The source.</w:t></w:r></w:p></w:footnote>";
    struct Case {
        const char* name;
        const char* translation;
        const char* text;  // the exported paragraph's text, objects in brackets
    };
    // Objects without a code go behind the text in source order, so the reference comes before the
    // picture. In the last case the picture's code stands at the start and again after "AND"; the
    // first place counts and the second is passed over.
    const Case cases[] = {
        {"codes in place", "CLAIM{ref:1} AND{o:1} MORE.", "CLAIM[ref] AND[pict] MORE."},
        {"codes left out: the objects follow the translation", "CLAIM AND MORE.", "CLAIM AND MORE.[ref][pict]"},
        {"a code given twice places its object at the first", "{o:1}CLAIM{ref:1} AND{o:1} MORE.",
         "[pict]CLAIM[ref] AND MORE."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_export(make_docx(parts));
        ASSERT_EQ(testing::coded_unit_text(*opened->processor, 0), "Claim{ref:1} and{o:1} more.");
        testing::set_coded_target(opened->records[0], c.translation);
        const std::string document = exported_main_part(*opened);
        // A label is added for each element found, so this one comparison would show an object
        // that was lost, moved wrongly or written twice.
        EXPECT_EQ(first_paragraph_text(document, {{"<w:footnoteReference", "[ref]"}, {"<w:drawing>", "[pict]"}}),
                  c.text)
            << document;
        // The reference keeps its run's character style.
        EXPECT_NE(document.find("<w:rPr><w:rStyle w:val=\"Ref\"/></w:rPr><w:footnoteReference"), std::string::npos);
    }
}

TEST(DocxExport, RangesAndMarksInsideATranslatedUnitStayInTheParagraph) {
    // The spelling marks cut the second sentence into three runs, and its beginning shares a run
    // with the first sentence. The export must therefore split that run and keep "First. " with
    // its blank, since the first unit stays untranslated.
    const std::string paragraph =
        "<w:p><w:r><w:t xml:space=\"preserve\">First. Second </w:t></w:r><w:commentRangeStart w:id=\"4\"/>"
        "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>wrods</w:t></w:r><w:proofErr w:type=\"spellEnd\"/>"
        "<w:commentRangeEnd w:id=\"4\"/><w:r><w:t xml:space=\"preserve\"> here.</w:t></w:r>"
        "<w:r><w:commentReference w:id=\"4\"/></w:r></w:p>";
    auto opened = open_export(make_docx(paragraph));
    ASSERT_EQ(testing::unit_texts(*opened->processor), (std::vector<std::string>{"First.", "Second wrods here."}));
    // The target has no codes, so the places of the marks come from the source paragraph alone.
    opened->records[1].target = "ZWEITE WÖRTER HIER.";
    const std::string document = exported_main_part(*opened);
    // The comment's range starts before the translation and ends after it; the marks and the
    // comment's reference keep their order behind it.
    EXPECT_NE(document.find("<w:r><w:t xml:space=\"preserve\">First. </w:t></w:r><w:commentRangeStart w:id=\"4\"/>"
                            "<w:r><w:t>ZWEITE WÖRTER HIER.</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
                            "<w:proofErr w:type=\"spellEnd\"/><w:commentRangeEnd w:id=\"4\"/>"
                            "<w:r><w:commentReference w:id=\"4\"/></w:r></w:p>"),
              std::string::npos)
        << document;
}

// A bookmark that marks a point between two runs of one formatting has a code for each of its
// ends. The marks go where the translation put their codes, each once; one whose code the
// translation left out stays in the paragraph, behind the translated text.
TEST(DocxExport, MarkCodesPutTheirMarksWhereTheTranslationMovedThem) {
    // The bookmark's two ends stand next to each other between runs without formatting, so the
    // import shows them as {m:1} for the start and {m:2} for the end.
    const std::string paragraph = "<w:p>" + run_xml("A point bookmark ") +
                                  "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>" +
                                  run_xml("in the middle.") + "</w:p>";
    struct Case {
        const char* name;
        const char* translation;
        const char* text;  // the exported paragraph's text, the bookmark's start and end in brackets
    };
    // In the case given twice, the start mark goes to the first {m:1} and the later one adds
    // nothing, while the end still follows its own code. With {m:2} left out, the end mark is put
    // behind the final full stop, so the bookmark stays closed.
    const Case cases[] = {
        {"moved", "在{m:1}{m:2}中间的书签。", "在[start][end]中间的书签。"},
        {"at the start", "{m:1}{m:2}书签在中间。", "[start][end]书签在中间。"},
        {"at the end", "书签在中间。{m:1}{m:2}", "书签在中间。[start][end]"},
        {"given twice: at the first", "书{m:1}签在{m:1}中间{m:2}。", "书[start]签在中间[end]。"},
        {"one left out", "书签{m:1}在中间。", "书签[start]在中间。[end]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_export(make_docx(paragraph));
        ASSERT_EQ(testing::coded_unit_text(*opened->processor, 0), "A point bookmark {m:1}{m:2}in the middle.");
        testing::set_coded_target(opened->records[0], c.translation);
        const std::string document = exported_main_part(*opened);
        EXPECT_EQ(first_paragraph_text(document, {{"<w:bookmarkStart", "[start]"}, {"<w:bookmarkEnd", "[end]"}}),
                  c.text)
            << document;
    }
}

// A drawing holding a text box with one paragraph.
std::string text_box(std::string_view text) {
    // Declares the drawing prefixes itself but leaves the w prefix to the document around it. The
    // result is no run, so callers wrap it in one, and one run may hold several.
    return "<w:drawing><wp:anchor xmlns:wp=\"urn:wp\"><a:graphic xmlns:a=\"urn:a\"><a:graphicData>"
           "<wps:wsp xmlns:wps=\"urn:wps\"><wps:txbx><w:txbxContent>" +
           paragraph_xml({run_xml(text)}) +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
}

TEST(DocxExport, EveryTextBoxOfAParagraphHasItsUnitsWritten) {
    const std::string two_boxes_in_one_run = "<w:r>" + text_box("Box one.") + text_box("Box two.") + "</w:r>";
    const std::string box_in_a_run_of_its_own = "<w:r>" + text_box("Box three.") + "</w:r>";
    auto opened = open_export(make_docx(
        paragraph_xml({run_xml("Before."), two_boxes_in_one_run, box_in_a_run_of_its_own, run_xml(" After.")})));
    const std::vector<std::string> source = testing::unit_texts(*opened->processor);
    // The units of the outer paragraph come first, and those of the boxes follow in document
    // order. "After." belongs before the boxes although its run stands behind them.
    ASSERT_EQ(source, (std::vector<std::string>{"Before.", "After.", "Box one.", "Box two.", "Box three."}));
    mark_all(*opened);
    EXPECT_EQ(reimported(*opened), marked_texts(source));
}

TEST(DocxExport, BilingualParagraphShowsItsTextBoxInSourceAndTranslation) {
    auto opened = open_export(
        make_docx(paragraph_xml({run_xml("Before."), "<w:r>" + text_box("Box one.") + "</w:r>", run_xml(" After.")})));
    ASSERT_EQ(testing::unit_texts(*opened->processor), (std::vector<std::string>{"Before.", "After.", "Box one."}));
    mark_all(*opened);
    // The box's paragraph is doubled like the one around it. On reading back, the outer paragraph
    // gives its source and translated units first, and the pair from the box comes last.
    EXPECT_EQ(reimported(*opened, {}, EXPORT_PARAGRAPH_BILINGUAL),
              (std::vector<std::string>{"Before.", "After.", "[译]Before.", "[译]After.", "Box one.", "[译]Box one."}));
}

TEST(DocxExport, UntranslatedUnitBetweenTranslatedOnesKeepsEachOfItsPieces) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("One two. Three"), run_xml(" four. Five.")})));
    ASSERT_EQ(testing::unit_texts(*opened->processor),
              (std::vector<std::string>{"One two.", "Three four.", "Five."}));
    // "Three" ends the first run and " four." begins the second, so the middle unit has two
    // pieces. Each of them shares its run with a translated neighbour, which means both runs are
    // rewritten around text that has to stay.
    ASSERT_EQ(opened->processor->units[1].size(), 2u);
    opened->records[0].target = "Eins zwei.";
    opened->records[2].target = "Fünf.";
    EXPECT_EQ(reimported(*opened), (std::vector<std::string>{"Eins zwei.", "Three four.", "Fünf."}));
}

TEST(DocxExport, BilingualModeDoublesBodyParagraphsOnly) {
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Body one.")}) + paragraph_xml({run_xml("Body two.")});
    parts.headers = {paragraph_xml({run_xml("Header.")})};
    auto opened = open_export(make_docx(parts));
    mark_all(*opened);
    // Leaves the second body paragraph without a translation. In the plain bilingual export its
    // second copy repeats the source, so "Body two." is expected twice.
    opened->records[1].target.clear();
    // The header is expected once and in translation, since the doubling is for body paragraphs.
    EXPECT_EQ(reimported(*opened, {}, EXPORT_PARAGRAPH_BILINGUAL, IMPORT_BY_PARAGRAPH),
              (std::vector<std::string>{"Body one.", "[译]Body one.", "Body two.", "Body two.", "[译]Header."}));
    EXPORT_OPTIONS omit;
    omit.omit_identical = 1;
    // The same records are exported again over the first out.docx. With omit_identical set, the
    // second copy of "Body two." is dropped because it equals its source, while the translated
    // pair stays.
    EXPECT_EQ(reimported(*opened, omit, EXPORT_PARAGRAPH_BILINGUAL, IMPORT_BY_PARAGRAPH),
              (std::vector<std::string>{"Body one.", "[译]Body one.", "Body two.", "[译]Header."}));
}

TEST(DocxExport, LargeHeadersGetTheirOwnTranslations) {
    // An empty paragraph with a style name of 9000 characters. It gives no unit, but it puts the
    // header's text far behind the start of its part.
    const std::string padding = "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(9000, 'x') + "\"/></w:pPr></w:p>";
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Body.")});
    // Both headers open with the same long stretch and differ only after it, so telling them apart
    // by their first bytes would give one the other's translation.
    parts.headers = {padding + paragraph_xml({run_xml("First header.")}) + paragraph_xml({run_xml("Again one.")}),
                     padding + paragraph_xml({run_xml("Other header.")})};
    auto opened = open_export(make_docx(parts));
    const std::vector<std::string> source = testing::unit_texts(*opened->processor);
    // One unit from the body, two from the first header and one from the second; the padding adds
    // none.
    ASSERT_EQ(source.size(), 4u);
    mark_all(*opened);
    EXPECT_EQ(reimported(*opened), marked_texts(source));
}

TEST(DocxExport, FailedSaveLeavesNoFile) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("Text.")})));
    // The folder "missing" is never created, so the output can't be opened for writing. The export
    // has to return its message and must not create the folder itself.
    const std::filesystem::path out = opened->folder / "missing" / "out.docx";
    EXPECT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "保存文件出错。");
    EXPECT_FALSE(std::filesystem::exists(out.parent_path()));
}

TEST(DocxExport, FailedWriteLeavesAnExistingTargetAsItWas) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("Text.")})));
    const std::filesystem::path out = opened->folder / "out.docx";
    testing::write_file_bytes(out, "old");
    // Gives the export something to write, so the failure comes while a changed document is being
    // saved.
    mark_all(*opened);
    // An archive comment said to run past the end of the package: the writer fails at the very end.
    std::vector<std::uint8_t>& bytes = opened->processor->document_bytes;
    // In a package without an archive comment, the last two bytes are the length of that comment,
    // low byte first. Setting the low byte to 0xFF announces 255 bytes where none follow. The
    // units were read before this change, so the export still gets as far as writing.
    bytes[bytes.size() - 2] = 0xFF;
    EXPECT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "保存文件出错。");
    EXPECT_EQ(testing::read_file_bytes(out), "old");
    // Counting the files shows whether a partly written file was left beside the target, which the
    // comparison of the old content can't tell.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(opened->folder.path()))
        ++files;
    EXPECT_EQ(files, 2u);  // the document and the old target
}

TEST(DocxExport, ExistingTargetIsReplacedWithoutLeftovers) {
    auto opened = open_export(make_docx(paragraph_xml({run_xml("Text.")})));
    const std::filesystem::path out = opened->folder / "out.docx";
    testing::write_file_bytes(out, "old");
    mark_all(*opened);
    ASSERT_EQ(opened->processor->export_records(out, opened->records, {}, 0), "");
    // The count would be 3 if a helper file of the save stayed behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(opened->folder.path()))
        ++files;
    EXPECT_EQ(files, 2u);  // the document and the export
    EXPECT_NE(testing::read_file_bytes(out), "old");
}

// The names of the parts that hold units, which an export may rewrite; every other entry of the
// package goes out as it came in.
std::set<std::string> rewritable_parts(const CDocxFormatProcessor& processor) {
    // A set, so a name reached twice counts once. Headers and footers are added from the element
    // index below.
    std::set<std::string> names{processor.main_part()->head.name, processor.main_part()->footnotes.head.name};
    for (const auto* parts : {&processor.element_index()->header_parts, &processor.element_index()->footer_parts})
        for (const CDocxHeaderFooterPart* part : *parts)
            names.insert(part->head.name);
    std::set<std::string> bare;
    for (const std::string& name : names)
        bare.insert(name.starts_with('/') ? name.substr(1) : name);
    return bare;
}

// The stored bytes of an entry, compressed as they are in the archive.
std::string_view stored_bytes(const ZIP_DIRECTORY_ENTRY& entry) {
    // Offset 20 of a central directory record holds the compressed size in four bytes. The view
    // owns nothing, so the archive of the entry must stay open while it is used.
    return {reinterpret_cast<const char*>(entry.entry_data->data), zip_u32(entry.central_header + 20)};
}

void expect_untouched_entries_kept(const CDocxFormatProcessor& processor, const std::filesystem::path& exported) {
    CZipArchive before;
    CZipArchive after;
    // Opened from the bytes the processor holds, so the comparison is with the package that was
    // imported. A failed ASSERT leaves this helper, but the calling test carries on.
    ASSERT_TRUE(open_zip_archive(before, processor.document_bytes.data(), processor.document_bytes.size()));
    ASSERT_TRUE(open_zip_archive(after, exported));
    ASSERT_EQ(before.entries().size(), after.entries().size());
    const std::set<std::string> rewritable = rewritable_parts(processor);
    for (std::size_t i = 0; i < before.entries().size(); ++i) {
        const ZIP_DIRECTORY_ENTRY& entry = before.entries()[i];
        SCOPED_TRACE(entry.name);
        // Entries are compared by position, so the export has to keep their order as well as their
        // names.
        ASSERT_EQ(after.entries()[i].name, entry.name);
        if (!rewritable.contains(entry.name)) {
            // Compares the compressed bytes, which is stricter than comparing contents: an entry
            // that was unpacked and compressed again could differ here even with the same content.
            EXPECT_EQ(stored_bytes(after.entries()[i]), stored_bytes(entry));
        }
    }
}

TEST(DocxExport, RealDocumentsGiveBackTheirTranslations) {
    for (const char* file : {"office/word/lo-features.docx", "office/word/pydocx-sections.docx",
                             "office/word/lo-links.docx", "office/word/pydocx-links.docx",
                             "office/word/corpus/mammoth-footnotes.docx", "office/word/corpus/mammoth-tables.docx",
                             "office/word/corpus/mammoth-text-box.docx", "office/word/corpus/mammoth-simple-list.docx",
                             "office/word/corpus/mammoth-footnote-hyperlink.docx", "office/word/corpus/pydocx-test.docx"}) {
        SCOPED_TRACE(file);
        auto opened = open_export(testing::read_file_bytes(testing::test_data_dir() / file));
        const std::vector<std::string> source = testing::unit_texts(*opened->processor);
        mark_all(*opened);
        // This call also writes the out.docx that the two checks below read, so it has to come
        // first.
        EXPECT_EQ(reimported(*opened), marked_texts(source));
        testing::expect_sound_package(opened->folder / "out.docx");
        expect_untouched_entries_kept(*opened->processor, opened->folder / "out.docx");
    }
}

}  // namespace
}  // namespace qelt

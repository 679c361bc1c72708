/*
 * Checks how the body of a Word document becomes paragraphs, tables and section properties, with
 * most weight on complex fields. Most tests parse a piece of XML, let the model read it and
 * compare a compact text picture of the result, so one string covers both order and nesting. A
 * paragraph's read changes a counter of open fields, and skip_field_paragraphs uses such a counter
 * to find where a field that spans paragraphs ends. Parsed documents stay alive while the model is
 * looked at, since the model points at their nodes.
 */
#include "office/word/docx_model.h"
#include "office/word/docx_test_support.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::describe;
using testing::parse_xml;

constexpr std::string_view kDocumentOpen =
    "<w:document xmlns:w=\"urn:w\" xmlns:r=\"urn:r\"><w:body>";
constexpr std::string_view kDocumentClose = "</w:body></w:document>";

// Reads the body of a document whose body content is `content`; the picture of its blocks, or the
// reader's error text.
std::string read_body(std::string_view content) {
    const auto parsed = parse_xml(std::string(kDocumentOpen) + std::string(content) + std::string(kDocumentClose));
    DOCX_BODY body{find_xml_child(parsed->root(), "w:body"), {}};
    // An error is returned as text with a prefix, so a case can expect a failure in the same
    // column as a picture.
    if (std::string error = body.read(); !error.empty()) return "error: " + error;
    return describe(body);
}

std::string read_fixture_body(std::string_view name) {
    const auto parsed = parse_xml(testing::read_file_bytes(testing::test_data_dir() / "office/word/xml" / name));
    DOCX_BODY body{find_xml_child(parsed->root(), "w:body"), {}};
    if (std::string error = body.read(); !error.empty()) return "error: " + error;
    return describe(body);
}

TEST(DocxBody, BlockContentCases) {
    struct Case {
        const char* name;
        const char* content;
        // The expected picture: P is a paragraph, T, R and C are a table, its rows and cells, r is
        // a run, F a gathered field and H a wrapper such as a hyperlink. An empty string means
        // that no block was kept.
        const char* blocks;
    };
    // Two cases show how surplus ends are treated. With nested fields in one paragraph, the first
    // end closes the gathered field, 'out' is an ordinary run again, and the last end does not
    // stop the next paragraph from being read. When a field is open from an earlier paragraph, the
    // count goes 1, 0, -1 inside the closing paragraph; dropping stops at a count of zero after a
    // whole paragraph, so -1 lets it run to the end of the body.
    const Case cases[] = {
        {"paragraph, table and section properties",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/>",
         "P(r['a']) T(R(C(P()))) sectPr"},
        {"unknown blocks are passed over", "<w:bookmarkStart/><w:customXml><w:p/></w:customXml><w:p/>", "P()"},
        {"block content control gives its first paragraph only",
         "<w:sdt><w:sdtContent><w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>"
         "</w:sdtContent></w:sdt>",
         "P(r['one'])"},
        {"content control without a paragraph", "<w:sdt><w:sdtContent><w:tbl/></w:sdtContent></w:sdt>", ""},
        {"field inside one paragraph",
         "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>b</w:t></w:r></w:p>",
         "P(r['a'] F(r[w:instrText] r[w:fldChar] r['7']) r['b'])"},
        {"separate outside a field is dropped",
         "<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/><w:t>x</w:t></w:r><w:r><w:t>y</w:t></w:r></w:p>",
         "P(r['y'])"},
        {"field character without a type is dropped", "<w:p><w:r><w:fldChar/></w:r></w:p>", "P()"},
        {"nested fields end the outer record at the inner end",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:t>in</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>out</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>",
         "P(F(r[w:fldChar] r['in']) r['out']) P(r['next'])"},
        {"a field closed twice goes on dropping to the end",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>"
         "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
         "<w:p><w:r><w:t>lost</w:t></w:r></w:p>",
         ""},
        {"hyperlink inside a field stays unread",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:hyperlink><w:r><w:t>x</w:t></w:r></w:hyperlink>"
         "<w:bookmarkStart/><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         "P(F(link))"},
        {"a field open at the end of the paragraph keeps what it gathered",
         "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:t>b</w:t></w:r></w:p>"
         "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p><w:r><w:t>c</w:t></w:r></w:p>",
         "P(r['c'])"},
        // Their runs are read like a hyperlink's; deleted text is not read.
        {"tracked insertions and paragraph-level controls wrap runs",
         "<w:p><w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del>"
         "<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>ctl</w:t></w:r></w:sdtContent></w:sdt></w:p>",
         "P(H(r['new']) H(r['ctl']))"},
        {"a paragraph-level control without content wraps nothing", "<w:p><w:sdt><w:sdtPr/></w:sdt></w:p>", "P(H())"},
        {"empty run properties give no item; others keep their children",
         "<w:p><w:r><w:rPr/><w:t>a</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t/></w:r></w:p>",
         "P(r['a'] r[rPr ''])"},
        {"CDATA inside w:t fails the read", "<w:p><w:r><w:t><![CDATA[x]]></w:t></w:r></w:p>",
         "error: Incorrect w:t node."},
        {"an element inside w:t fails the read", "<w:p><w:r><w:t><w:b/></w:t></w:r></w:p>",
         "error: Incorrect w:t node."},
        {"a failing cell fails the body", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a<w:x/></w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
         "error: Incorrect w:t node."},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the comparison itself shows just two pictures.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_body(c.content), c.blocks);
    }
}

TEST(DocxBody, FieldThatSpansParagraphsDropsThemUpToItsEnd) {
    // The contents field drops its paragraphs and the table between them; the page field stays in
    // its paragraph; a field that never ends drops the rest of the body, section properties included.
    EXPECT_EQ(read_fixture_body("field-across-paragraphs.xml"),
              "P(r['Before the contents']) P(r['After the contents']) "
              "P(r['Page '] F(r[w:instrText] r[w:fldChar] r['7']) r[' of the report'])");
}

TEST(DocxBody, ContentControlsAndAlternateContent) {
    // The drawing tests read the same fixture and take its second block for the alternate content,
    // so a change to the order of its blocks affects both places.
    EXPECT_EQ(read_fixture_body("sdt-and-alternate-content.xml"),
              "P(r['First paragraph of the control']) P(r[alternate]) P(r[alternate] r[alternate])");
}

TEST(DocxBody, HyperlinksFieldsSmartTagsAndFootnoteReferences) {
    // Wrappers can hold more than runs: the first hyperlink contains a field, and one G lies
    // inside another. The inserted text shows up as H, like a hyperlink.
    EXPECT_EQ(read_fixture_body("hyperlinks-and-footnotes.xml"),
              "P(pPr r['See '] H(r[rPr 'the site'] F(r[w:instrText]) S(r['3'])) r[', then the note'] "
              "r[rPr w:footnoteReference] H(r['inserted text']) G(r['Paris'] G(r['Lyon'])) r[w:tab w:br])");
}

TEST(DocxBody, ParagraphPropertiesKeepTheirKnownChildren) {
    const auto parsed = parse_xml(
        "<w:p><w:pPr><w:pStyle w:val=\"A\"/><w:rPr/><w:numPr><w:numId w:val=\"3\"/></w:numPr><w:unknown/>"
        "<w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr>"
        "<w:pPrChange><w:pPr/></w:pPrChange></w:pPr></w:p>");
    int open_fields = 0;
    DOCX_PARAGRAPH paragraph{&parsed->root(), {}};
    ASSERT_EQ(paragraph.read(open_fields), "");
    ASSERT_EQ(paragraph.items.size(), 1u);
    // Paragraph properties are an item of the paragraph like its runs, and 5 is their place in the
    // variant.
    const DOCX_PARAGRAPH_PROPERTIES& properties = std::get<5>(paragraph.items.front());
    // One digit for each kept child, its place in the variant: w:pStyle 0, w:numPr 3, w:jc 0, the
    // second w:rPr 1 and w:sectPr 2. The empty w:rPr, w:unknown and w:pPrChange leave no digit.
    EXPECT_EQ(testing::kinds_of(properties.items), "03012");
    EXPECT_EQ(std::get<0>(properties.items.front())->name, "w:pStyle");
}

TEST(DocxBody, OpenFieldCounterFollowsBeginsAndEnds) {
    struct Case {
        const char* name;
        const char* paragraph;
        // The count after one paragraph, starting from 0. A positive value means that a field is
        // still open at its end; a negative one means more ends than begins, which read itself
        // does not report as an error.
        int counter;
    };
    const Case cases[] = {
        {"no field", "<w:p><w:r><w:t>a</w:t></w:r></w:p>", 0},
        {"closed field", "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>", 0},
        {"open field", "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>", 1},
        {"two open fields", "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>", 1},
        {"end without begin", "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>", -1},
        {"a begin inside a gathered field is not counted",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>", 1},
        {"fields inside hyperlinks are not counted",
         "<w:p><w:hyperlink><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:hyperlink></w:p>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_xml(c.paragraph);
        DOCX_PARAGRAPH paragraph{&parsed->root(), {}};
        // Declared inside the loop because read changes the counter it is given, and a value left
        // by one case would spoil the next.
        int open_fields = 0;
        ASSERT_EQ(paragraph.read(open_fields), "");
        EXPECT_EQ(open_fields, c.counter);
    }
}

TEST(DocxBody, TableOfContentsOverTwentyParagraphsLeavesTheModel) {
    std::string content = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>";
    // Runs from 2 to 19 and adds 18 entries. With the paragraph of the begin before them and that
    // of the end after them, the field covers twenty paragraphs, so the next one is the 21st. The
    // paragraphs that hold the begin and the end are dropped too.
    for (int i = 2; i < 20; ++i) content += "<w:p><w:r><w:t>entry</w:t></w:r></w:p>";
    content += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p><w:r><w:t>21st</w:t></w:r></w:p>";
    EXPECT_EQ(read_body(content), "P(r['21st'])");
}

TEST(DocxBody, SkipFieldParagraphsReportsWhereItStopped) {
    const auto parsed = parse_xml(
        "<w:body><w:p/><w:tbl/><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p/></w:body>");
    const XML_CHILDREN& children = parsed->root().children;
    auto position = children.begin();
    int open_fields = 1;
    // The empty paragraph and the table are passed, then the end brings the count from 1 to 0. The
    // position stays on the paragraph with that end, at distance 2, and not behind it, so a caller
    // has to step over it before it reads on.
    FIELD_SKIP_RESULT result = skip_field_paragraphs(children, position, open_fields);
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(std::distance(children.begin(), position), 2);

    // With two fields open, the single end leaves one, so the children run out: ended is true and
    // the position is the end of the list. Both arguments are set again because the first call
    // moved the position.
    open_fields = 2;
    position = children.begin();
    result = skip_field_paragraphs(children, position, open_fields);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(position, children.end());
}

}  // namespace
}  // namespace qelt

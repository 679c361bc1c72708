/*
 * Checks how a Word body is cut into spans of blocks at section and page breaks, and how header
 * references, page geometry and footnotes are looked up. A test parses an XML string, points a
 * model object at the root, calls read() and expects no error text, and only then asks the
 * function under test. The model points into the parsed tree and the spans point at the body's
 * blocks, so both owners must stay in scope until the last check. Spans are compared as short
 * strings, which puts grouping, order and chosen properties into one value.
 */
#include "office/word/docx_sections.h"
#include "office/word/docx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::parse_xml;

// The first text of a block, or "-" when it has none.
std::string block_label(const DOCX_BLOCK& block) {
    // Tables have to leave here, because std::get<0> below throws for a block that is not a
    // paragraph. A block of section properties would throw too, so this relies on spans listing
    // only paragraphs and tables.
    if (block.index() == 1) return "table";
    for (const DOCX_PARAGRAPH_ITEM& item : std::get<0>(block).items) {
        // Only direct runs are searched, so a paragraph whose text sits inside a hyperlink gets
        // "-" just like an empty one.
        if (item.index() != 0) continue;
        for (const DOCX_RUN_ITEM& run_item : std::get<0>(item).items) {
            if (run_item.index() == 0 && std::get<0>(run_item)->name == "w:t") {
                return testing::element_text(*std::get<0>(run_item));
            }
        }
    }
    return "-";
}

// Spans as "name:[labels]", the name being the "w:rsidR" of the section properties ("none" without).
std::string describe_spans(const std::list<DOCX_SECTION_SPAN>& spans) {
    std::string out;
    for (const DOCX_SECTION_SPAN& span : spans) {
        if (!out.empty()) out += ' ';
        // A span without properties and properties without the attribute both come out as "none".
        const XML_ATTRIBUTE* name = span.properties ? find_first_attribute(*span.properties->node, "w:rsidR") : nullptr;
        out += name ? std::string(name->value) : std::string("none");
        out += ":[";
        for (const DOCX_BLOCK* block : span.blocks) {
            // The text ends in '[' only before the first label, so blocks a and b give "[a,b]"
            // with no leading comma.
            if (out.back() != '[') out += ',';
            out += block_label(*block);
        }
        out += ']';
    }
    return out;
}

// Returns an owned string, because the spans point into body and body points into parsed, and both
// are gone once this returns.
std::string collect(std::string_view content) {
    const auto parsed = parse_xml("<w:body>" + std::string(content) + "</w:body>");
    DOCX_BODY body{&parsed->root(), {}};
    // ASSERT_EQ cannot stand here: it leaves with a plain return, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(body.read(), "");
    std::list<DOCX_SECTION_SPAN> spans;
    collect_sections(body, spans);
    return describe_spans(spans);
}

// Appended to most bodies below, so the name "body" marks the spans that took their properties
// from the end of the body rather than from a paragraph.
const std::string kBodySection = "<w:sectPr w:rsidR=\"body\"/>";

// The place of a break within its paragraph decides the cut. With blocks a, b plus break, c, the
// break follows text, so b stays in front: [a,b] [c]. With the break ahead of b, the paragraph
// moves behind the cut: [a] [b].
TEST(DocxSections, BodiesCutIntoSpans) {
    struct Case {
        const char* name;
        std::string content;
        const char* spans;
    };
    // These are std::string so that the literals around them can be joined with +. Each is a
    // complete run without text, so the break itself never counts as content before it.
    const std::string page_break = "<w:r><w:br w:type=\"page\"/></w:r>";
    const std::string rendered_break = "<w:r><w:lastRenderedPageBreak/></w:r>";
    // Two groups need care. For a rendered break after b, the new span repeats the properties of
    // the span before it, giving first:[b], and only c gets those of the body. For a paragraph
    // with two breaks, the first one puts it behind the cut, and the second cuts again only if
    // something other than a run lies between them: run c alone gives [c,d], while c plus a
    // hyperlink gives [c] [d].
    const Case cases[] = {
        {"one section, no breaks",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl/><w:p/>" + kBodySection, "body:[a,table,-]"},
        {"a page break after text ends its span",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r>" + page_break + "</w:p>"
         "<w:p><w:r><w:t>c</w:t></w:r></w:p>" + kBodySection,
         "body:[a,b] body:[c]"},
        {"a page break before any text begins the next span",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p>" + page_break + "<w:r><w:t>b</w:t></w:r></w:p>" + kBodySection,
         "body:[a] body:[b]"},
        {"without body section properties every span is without",
         "<w:p><w:r><w:t>a</w:t></w:r>" + page_break + "</w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>",
         "none:[a] none:[b]"},
        {"a section break in the paragraph properties",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:sectPr w:rsidR=\"first\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
         "<w:p><w:r><w:t>c</w:t></w:r></w:p>" + kBodySection,
         "first:[a,b] body:[c]"},
        {"an empty break paragraph right after a page break is dropped with its properties",
         "<w:p><w:r><w:t>a</w:t></w:r>" + page_break + "</w:p><w:p><w:pPr><w:sectPr w:rsidR=\"lost\"/></w:pPr></w:p>"
         "<w:p><w:r><w:t>b</w:t></w:r></w:p>" + kBodySection,
         "body:[a] body:[b]"},
        {"a rendered break takes the properties of the last span",
         "<w:p><w:pPr><w:sectPr w:rsidR=\"first\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
         "<w:p><w:r><w:t>b</w:t></w:r>" + rendered_break + "</w:p><w:p><w:r><w:t>c</w:t></w:r></w:p>" + kBodySection,
         "first:[a] first:[b] body:[c]"},
        {"after a page break only items other than runs count as text before a second break",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:sectPr w:rsidR=\"first\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
         "<w:p>" + page_break + "<w:r><w:t>c</w:t></w:r>" + rendered_break + "</w:p><w:p><w:r><w:t>d</w:t></w:r></w:p>" +
             kBodySection,
         "first:[a,b] body:[c,d]"},
        {"a second break decides: a rendered break after a page break and a hyperlink",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:sectPr w:rsidR=\"first\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
         "<w:p>" + page_break + "<w:r><w:t>c</w:t></w:r><w:hyperlink/>" + rendered_break + "</w:p>"
         "<w:p><w:r><w:t>d</w:t></w:r></w:p>" + kBodySection,
         "first:[a,b] first:[c] body:[d]"},
        {"a break opening the body emits nothing before it",
         "<w:p>" + page_break + "<w:r><w:t>a</w:t></w:r></w:p>" + kBodySection, "body:[a]"},
        {"a single empty paragraph before a break stays with the next span",
         "<w:p/><w:p>" + page_break + "<w:r><w:t>a</w:t></w:r></w:p>" + kBodySection, "body:[-,a]"},
        {"the last body section properties win", "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr w:rsidR=\"x\"/>"
         "<w:sectPr w:rsidR=\"y\"/>",
         "y:[a]"},
        {"runs inside hyperlinks are not looked at",
         "<w:p><w:hyperlink>" + page_break + "</w:hyperlink><w:r><w:t>a</w:t></w:r></w:p>" + kBodySection,
         "body:[a]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mismatch does not stop the loop, so one run reports every body that is cut
        // differently.
        EXPECT_EQ(collect(c.content), c.spans);
    }
}

// The result is 0 for no page break, 1 for a break of type page and 2 for a rendered one, and the
// first match in document order decides. In the fourth run the text wrapping break is skipped and
// the rendered break comes before the page break, hence 2. With a repeated w:type the first value
// counts, hence 1 in the last run.
TEST(DocxSections, PageBreakKinds) {
    struct Case {
        const char* run;
        int kind;
    };
    const Case cases[] = {
        {"<w:r><w:t>a</w:t></w:r>", 0},
        {"<w:r><w:br/><w:br w:type=\"column\"/></w:r>", 0},
        {"<w:r><w:br w:type=\"page\"/></w:r>", 1},
        {"<w:r><w:br w:type=\"textWrapping\"/><w:lastRenderedPageBreak/><w:br w:type=\"page\"/></w:r>", 2},
        {"<w:r><w:br w:type=\"page\" w:type=\"column\"/></w:r>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        const auto parsed = parse_xml(c.run);
        DOCX_RUN run{&parsed->root(), {}};
        // The lookup works on the run's items, which are filled by read(), so a failed read ends
        // the test here.
        ASSERT_EQ(run.read(), "");
        EXPECT_EQ(find_page_break_kind(run), c.kind);
    }
}

// Content is judged by which elements are present, not by visible text: an empty w:t counts, while
// a tab, an object or text inside a hyperlink does not. A table counts whatever it holds.
TEST(DocxSections, ContentOfBlocks) {
    struct Case {
        const char* block;
        bool content;
    };
    const Case cases[] = {
        {"<w:p/>", false},
        {"<w:p><w:r><w:t/></w:r></w:p>", true},
        {"<w:p><w:r><w:tab/></w:r></w:p>", false},
        {"<w:p><w:r><w:drawing/></w:r></w:p>", true},
        {"<w:p><w:r><w:pict/></w:r></w:p>", true},
        {"<w:p><w:r><mc:AlternateContent/></w:r></w:p>", true},
        {"<w:p><w:r><w:object/></w:r></w:p>", false},
        {"<w:p><w:hyperlink><w:r><w:t>a</w:t></w:r></w:hyperlink></w:p>", false},
        {"<w:tbl/>", true},
        {"<w:sectPr/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        // The body wrapper lets body.read() build the same block variant that the function
        // receives in normal use.
        const auto parsed = parse_xml(std::string("<w:body>") + c.block + "</w:body>");
        DOCX_BODY body{&parsed->root(), {}};
        ASSERT_EQ(body.read(), "");
        // front() is undefined on an empty list, so the count has to be settled first.
        ASSERT_EQ(body.items.size(), 1u);
        EXPECT_EQ(paragraph_has_content(body.items.front()), c.content);
    }
}

// Page 0 tries the types first, even and default in that order, page 1 takes only default, and
// page 2 tries even before default. Among references of the same type the last one wins, so d1 and
// d2 give d2. A reference without a type is not found.
TEST(DocxSections, HeaderAndFooterReferencesByPage) {
    struct Case {
        const char* references;
        int page;
        const char* id;
    };
    const Case cases[] = {
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/><w:headerReference w:type=\"first\" r:id=\"f\"/>"
         "<w:headerReference w:type=\"even\" r:id=\"e\"/>", 0, "f"},
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/><w:headerReference w:type=\"even\" r:id=\"e\"/>", 0, "e"},
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/>", 0, "d"},
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/><w:headerReference w:type=\"even\" r:id=\"e\"/>", 1, "d"},
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/><w:headerReference w:type=\"even\" r:id=\"e\"/>", 2, "e"},
        {"<w:headerReference w:type=\"default\" r:id=\"d\"/>", 2, "d"},
        {"<w:headerReference w:type=\"first\" r:id=\"f\"/>", 1, ""},
        {"<w:headerReference r:id=\"x\"/>", 0, ""},
        {"<w:headerReference w:type=\"default\" r:id=\"d1\"/><w:headerReference w:type=\"default\" r:id=\"d2\"/>", 1, "d2"},
        {"<w:footerReference w:type=\"default\" r:id=\"footer\"/>", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.references);
        const auto parsed = parse_xml(std::string("<w:sectPr>") + c.references + "</w:sectPr>");
        DOCX_SECTION_PROPERTIES section{&parsed->root(), {}};
        ASSERT_EQ(section.read(), "");
        const XML_NODE* reference = find_header_reference(section, c.page);
        // A null result becomes an empty string, which is how the table writes "no header". The
        // attribute is dereferenced unchecked, so a reference added to the table needs an r:id.
        EXPECT_EQ(reference ? std::string(find_first_attribute(*reference, "r:id")->value) : std::string(), c.id);
    }
}

TEST(DocxSections, SectionPropertiesAndPageGeometry) {
    const auto parsed = parse_xml(
        "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\""
        " w:footer=\"992\" w:gutter=\"0\"/><w:cols w:space=\"425\"><w:col/></w:cols>"
        "<w:footnotePr><w:numFmt w:val=\"x\"/></w:footnotePr><w:pgBorders><w:top/></w:pgBorders>"
        "<w:docGrid w:type=\"lines\"/></w:sectPr>");
    DOCX_SECTION_PROPERTIES section{&parsed->root(), {}};
    ASSERT_EQ(section.read(), "");
    // One digit stands for the variant index of each item. Seven child elements give six digits,
    // so one of them leaves no item.
    EXPECT_EQ(testing::kinds_of(section.items), "000010");
    EXPECT_EQ(find_footer_reference(section, 1)->name, "w:footerReference");

    const auto margins = get_page_margins(section);
    // The array has its own order, not that of the attributes: the two side margins, top and
    // bottom, then header, footer and gutter.
    const char* expected[] = {"1800", "1800", "1440", "1440", "851", "992", "0"};
    for (std::size_t i = 0; i < margins.size(); ++i) {
        // Reading an unset optional is undefined, so this stops the test before the next line does
        // it.
        ASSERT_TRUE(margins[i].has_value()) << i;
        EXPECT_EQ(*margins[i], expected[i]);
    }
    const auto size = get_page_size(section);
    EXPECT_EQ(size[0], "11906");
    EXPECT_EQ(size[1], "16838");
    // The size element carries only two attributes, so the third slot stays unset.
    EXPECT_FALSE(size[2].has_value());

    const auto empty = parse_xml("<w:sectPr/>");
    DOCX_SECTION_PROPERTIES bare{&empty->root(), {}};
    ASSERT_EQ(bare.read(), "");
    // A missing margin is unset rather than zero, which keeps it apart from the gutter above that
    // is written as "0".
    for (const auto& margin : get_page_margins(bare)) EXPECT_FALSE(margin.has_value());
}

// Four footnotes leave two entries. The one without an id is not filed, and of the two with id 1
// the first stays, seen by its text "one". Keys are the id text, so the separator sits under "-1".
TEST(DocxSections, FootnotesAreFiledUnderTheirIds) {
    const auto parsed = parse_xml(
        "<w:footnotes><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
        "<w:footnote w:id=\"1\"><w:p><w:r><w:t>one</w:t></w:r></w:p></w:footnote>"
        "<w:footnote><w:p/></w:footnote><w:footnote w:id=\"1\"><w:p/><w:p/></w:footnote></w:footnotes>");
    CDocxFootnotesPart footnotes;
    footnotes.head.root = &parsed->root();
    ASSERT_EQ(footnotes.read(), "");
    ASSERT_EQ(footnotes.footnotes.size(), 2u);
    EXPECT_EQ(testing::describe(footnotes.footnotes.at("1")), "P(r['one'])");
    EXPECT_EQ(testing::describe(footnotes.footnotes.at("-1")), "P(r[w:separator])");
}

// Reading stops at the first error without undoing earlier work: footnote 1 stays, 2 fails because
// its w:t has a child element, and 3 is never filed, so the size is 1.
TEST(DocxSections, AFailingFootnoteKeepsTheOnesBefore) {
    const auto parsed = parse_xml(
        "<w:footnotes><w:footnote w:id=\"1\"><w:p/></w:footnote><w:footnote w:id=\"2\"><w:p><w:r>"
        "<w:t><w:x/></w:t></w:r></w:p></w:footnote><w:footnote w:id=\"3\"/></w:footnotes>");
    CDocxFootnotesPart footnotes;
    footnotes.head.root = &parsed->root();
    EXPECT_EQ(footnotes.read(), "Incorrect w:t node.");
    EXPECT_EQ(footnotes.footnotes.size(), 1u);
}

}  // namespace
}  // namespace qelt

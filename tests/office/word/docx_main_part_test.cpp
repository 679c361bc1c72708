/*
 * Checks the way from the bytes of a .docx file to a loaded main part with its styles, headers,
 * footers, notes and other related parts. Small packages are built in memory to try one rule at a
 * time; stored documents then show that the rules hold for real files. Both ways end in
 * open_package, which keeps the bytes together with the package opened over them. A package that
 * cannot be used shows up as an empty list of main parts, so the tests compare counts before they
 * take the first one.
 */
#include "office/word/docx_document.h"
#include "office/word/docx_main_part.h"
#include "office/word/docx_test_support.h"
#include "office/zip_builder.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace qelt {
namespace {

using testing::CZipBuilder;

// Shared by the built packages, even those whose main part is not /word/document.xml. Such a part
// loads as well, because the relationships name it and not this list.
constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"urn:ct\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/main+xml\"/></Types>";

std::string docx_relationships(std::string_view items) {
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"urn:rels\">" + std::string(items) + "</Relationships>";
}

// The kind is the last piece of the relationship type, such as "styles" or "header". The target is
// written as given, so a case can choose a relative path, one with a leading slash or a web
// address.
std::string docx_relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           std::string(kind) + "\" Target=\"" + std::string(target) + "\"/>";
}

// The argument is whatever stands under the root, not just a w:body, so a case can leave the body
// out, give two or put a w:background before it.
std::string document_xml(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"urn:w\" xmlns:r=\"urn:r\">" +
           std::string(body) + "</w:document>";
}

// A package and the bytes it lies over.
struct OPENED_PACKAGE {
    // Declared before the package so that it is destroyed after it: members go in reverse order,
    // and the package lies over these bytes.
    std::string bytes;
    CDocxPackage package;
};

std::unique_ptr<OPENED_PACKAGE> open_package(std::string bytes) {
    // On the heap so that the text keeps its address when the result is handed on. Moving a short
    // std::string moves its characters too, which would leave the package with a stale pointer.
    auto opened = std::make_unique<OPENED_PACKAGE>();
    opened->bytes = std::move(bytes);
    // Called after the text has reached its final place. The result of opening is not checked
    // here; tests see a failure as a missing main part.
    open_docx_package(opened->package, reinterpret_cast<const std::uint8_t*>(opened->bytes.data()), opened->bytes.size());
    return opened;
}

std::unique_ptr<OPENED_PACKAGE> open_fixture(std::string_view name) {
    return open_package(testing::read_file_bytes(testing::test_data_dir() / "office/word" / name));
}

// A package with a main part "word/document.xml", its relationships and more entries.
CZipBuilder word_package(std::string_view body, std::string_view main_relationships = {}) {
    CZipBuilder zip;
    zip.add("[Content_Types].xml", std::string(kContentTypes));
    zip.add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "word/document.xml")));
    zip.add("word/document.xml", document_xml(body));
    // Without relationships the entry is left out altogether, so the simple cases also cover a
    // main part that has no .rels entry.
    if (!main_relationships.empty()) zip.add("word/_rels/document.xml.rels", docx_relationships(main_relationships));
    return zip;
}

std::string body_of(const CDocxPackage& package) {
    // Anything but one main part comes back as text with the count, so a table can expect "main
    // parts: 0" beside a picture, and front() is not called on an empty list.
    if (package.main_parts.size() != 1) return "main parts: " + std::to_string(package.main_parts.size());
    return testing::describe(package.main_parts.front()->body);
}

TEST(DocxMainPart, LoadsTheMainPartThatTheRootRelationshipsName) {
    const auto opened = open_package(
        word_package("<w:background w:color=\"FF0000\"/><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body>")
            .build());
    // This also proves that there is one main part, which front() below needs.
    ASSERT_EQ(body_of(opened->package), "P(r['Hello'])");
    const CDocxMainPart& main_part = *opened->package.main_parts.front();
    EXPECT_EQ(main_part.head.name, "word/document.xml");
    // Derived from the part's name, with the slash at its end. Targets of its relationships are
    // relative to this folder: "header1.xml" becomes "word/header1.xml".
    EXPECT_EQ(main_part.folder, "word/");
    EXPECT_EQ(main_part.head.root->name, "w:document");
    EXPECT_EQ(main_part.body.node->name, "w:body");
    // The background is kept beside the body and does not appear in the picture above.
    ASSERT_NE(main_part.background, nullptr);
}

TEST(DocxMainPart, MainPartCases) {
    struct Case {
        const char* name;
        std::string body;
        const char* result;
    };
    // An empty result and "main parts: 0" are different outcomes. Without a w:body the main part
    // still loads and has no blocks. With two filled bodies, or one bad w:t, it is dropped as a
    // whole, and the paragraph 'kept?' read before the bad one goes with it.
    const Case cases[] = {
        {"no body", "<w:other/>", ""},
        {"an empty first body is replaced by the second", "<w:body/><w:body><w:p/></w:body>", "P()"},
        {"a second body after one with content fails", "<w:body><w:p/></w:body><w:body><w:p/></w:body>",
         "main parts: 0"},
        {"a failing reader fails the whole main part",
         "<w:body><w:p><w:r><w:t>kept?</w:t></w:r></w:p><w:p><w:r><w:t><![CDATA[x]]></w:t></w:r></w:p></w:body>",
         "main parts: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open_package(word_package(c.body).build());
        EXPECT_EQ(body_of(opened->package), c.result);
    }
}

TEST(DocxMainPart, PackagesWithoutAUsableMainPart) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t main_parts;
    };
    // A main part counts when a root relationship of the kind officeDocument names it, its entry
    // exists and its root is w:document. One target here starts with a slash and counts from the
    // root of the package, so "/word/document.xml" finds the same entry as "word/document.xml".
    // Two such relationships give two main parts; neither replaces the other.
    const Case cases[] = {
        {"no officeDocument relationship",
         CZipBuilder()
             .add("[Content_Types].xml", std::string(kContentTypes))
             .add("_rels/.rels",
                  docx_relationships(docx_relationship("rId1", "extended-properties", "docProps/app.xml")))
             .add("word/document.xml", document_xml("<w:body/>"))
             .build(),
         0},
        {"the root is not w:document",
         CZipBuilder()
             .add("[Content_Types].xml", std::string(kContentTypes))
             .add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "word/document.xml")))
             .add("word/document.xml", "<w:styles/>")
             .build(),
         0},
        {"the main part is missing",
         CZipBuilder()
             .add("[Content_Types].xml", std::string(kContentTypes))
             .add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "word/document.xml")))
             .build(),
         0},
        {"two main parts",
         CZipBuilder()
             .add("[Content_Types].xml", std::string(kContentTypes))
             .add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "/word/document.xml") +
                                                    docx_relationship("rId2", "officeDocument", "word/second.xml")))
             .add("word/document.xml", document_xml("<w:body/>"))
             .add("word/second.xml", document_xml("<w:body/>"))
             .build(),
         2},
        {"a byte-order mark before the main part",
         CZipBuilder()
             .add("[Content_Types].xml", std::string(kContentTypes))
             .add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "word/document.xml")))
             .add("word/document.xml", "\xEF\xBB\xBF" + document_xml("<w:body/>"))
             .build(),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open_package(c.bytes);
        EXPECT_EQ(opened->package.main_parts.size(), c.main_parts);
    }
}

TEST(DocxMainPart, RelatedPartsAreLoadedOnceByKind) {
    // Covers kinds that repeat, a target of the wrong type, a missing entry, and targets that are
    // no model part, such as a link and an image. None of these makes the main part fail.
    CZipBuilder zip = word_package(
        "<w:body><w:p/></w:body>",
        docx_relationship("rId1", "styles", "styles.xml") + docx_relationship("rId2", "styles", "styles2.xml") +
            docx_relationship("rId3", "header", "header1.xml") + docx_relationship("rId4", "header", "footer1.xml") +
            docx_relationship("rId5", "footer", "footer1.xml") +
            docx_relationship("rId6", "footnotes", "footnotes.xml") +
            docx_relationship("rId7", "numbering", "missing.xml") +
            docx_relationship("rId8", "fontTable", "fontTable.xml") +
            docx_relationship("rId9", "hyperlink", "https://example.com/") +
            docx_relationship("rIdA", "image", "media/a.png"));
    // The two styles parts differ in size, one style against two, so the count below tells which
    // of them was loaded.
    zip.add("word/styles.xml", "<w:styles><w:style w:styleId=\"first\"/></w:styles>")
        .add("word/styles2.xml", "<w:styles><w:style/><w:style/></w:styles>")
        .add("word/header1.xml", "<w:hdr><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>")
        .add("word/footer1.xml", "<w:ftr><w:p><w:r><w:t>foot</w:t></w:r></w:p></w:ftr>")
        .add("word/footnotes.xml", "<w:footnotes><w:footnote w:id=\"1\"><w:p/></w:footnote></w:footnotes>")
        .add("word/fontTable.xml", "<w:fonts><w:font w:name=\"Arial\"/></w:fonts>");
    const auto opened = open_package(zip.build());
    ASSERT_EQ(opened->package.main_parts.size(), 1u);
    const CDocxMainPart& main_part = *opened->package.main_parts.front();
    EXPECT_EQ(main_part.styles.items.size(), 1u);  // the first styles part in relationship order
    // The ten relationships stay listed, including the link, the image and the one whose target is
    // missing, although these give no part.
    EXPECT_EQ(main_part.relationships.size(), 10u);
    ASSERT_EQ(main_part.headers.size(), 1u);  // a header relationship to a "w:ftr" part is not filed
    EXPECT_EQ(testing::describe(main_part.headers.at("rId3")->body), "P(r['head'])");
    EXPECT_EQ(main_part.headers.at("rId3")->head.name, "word/header1.xml");
    ASSERT_EQ(main_part.footers.size(), 1u);
    // footer1.xml is named by rId4 as a header and by rId5 as a footer. Its w:ftr root lets it in
    // under the second alone.
    EXPECT_EQ(testing::describe(main_part.footers.at("rId5")->body), "P(r['foot'])");
    EXPECT_EQ(main_part.footnotes.footnotes.size(), 1u);
    EXPECT_EQ(main_part.footnotes.head.name, "word/footnotes.xml");
    // A null root is how a part that was not loaded can be told from one that is merely empty.
    EXPECT_EQ(main_part.numbering.head.root, nullptr);
    EXPECT_EQ(main_part.font_table.fonts.size(), 1u);
}

TEST(DocxMainPart, AMainPartWithAnotherNameTakesItsOwnRelationships) {
    CZipBuilder zip;
    // The relationships entry is found from the part's own folder and file name: doc/main.xml
    // leads to doc/_rels/main.xml.rels, and the target s.xml in it to doc/s.xml.
    zip.add("[Content_Types].xml", std::string(kContentTypes))
        .add("_rels/.rels", docx_relationships(docx_relationship("rId1", "officeDocument", "doc/main.xml")))
        .add("doc/main.xml", document_xml("<w:body><w:p/></w:body>"))
        .add("doc/_rels/main.xml.rels", docx_relationships(docx_relationship("rId1", "styles", "s.xml")))
        .add("doc/s.xml", "<w:styles><w:style/></w:styles>");
    const auto opened = open_package(zip.build());
    ASSERT_EQ(opened->package.main_parts.size(), 1u);
    EXPECT_EQ(opened->package.main_parts.front()->styles.items.size(), 1u);
}

// Documents written by LibreOffice and python-docx: every part this model reads loads.
TEST(DocxMainPart, GeneratedDocumentsLoad) {
    const auto libreoffice = open_fixture("lo-features.docx");
    ASSERT_EQ(libreoffice->package.main_parts.size(), 1u);
    // Not const, because CDocxDocument writes ids into the parts it is given.
    CDocxMainPart& lo = *libreoffice->package.main_parts.front();
    EXPECT_EQ(lo.headers.size(), 2u);
    EXPECT_EQ(lo.footers.size(), 2u);
    // A lower bound, since the part can hold separators beside the notes of the text.
    EXPECT_GE(lo.footnotes.footnotes.size(), 2u);
    EXPECT_FALSE(lo.numbering.nums.empty());
    EXPECT_FALSE(lo.styles.items.empty());
    EXPECT_FALSE(lo.font_table.fonts.empty());
    const CDocxDocument lo_document(lo);
    EXPECT_EQ(lo_document.sections().size(), 2u);
    for (const DOCX_SECTION& section : lo_document.sections()) {
        EXPECT_NE(section.header, nullptr);
        EXPECT_NE(section.footer, nullptr);
    }

    const auto pydocx = open_fixture("pydocx-sections.docx");
    ASSERT_EQ(pydocx->package.main_parts.size(), 1u);
    CDocxMainPart& py = *pydocx->package.main_parts.front();
    ASSERT_EQ(py.headers.size(), 3u);
    ASSERT_EQ(py.footers.size(), 2u);
    const CDocxDocument py_document(py);
    // Three headers and two footers, the same five ids and so the same mask as for the hand-made
    // main part in the document tests.
    EXPECT_EQ(py_document.part_id_mask(), 0xE0003800u);
    std::vector<std::uint32_t> ids;
    // Walks the maps in the order of their keys, headers before footers, so the ids are expected
    // in rising order.
    for (const auto& [id, part] : py.headers) ids.push_back(part->head.id);
    for (const auto& [id, part] : py.footers) ids.push_back(part->head.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0xC0000000u, 0xC0000800u, 0xC0001000u, 0xC0002000u, 0xC0003000u}));
    // The page break inside the first section opens a span of its own.
    ASSERT_EQ(py_document.sections().size(), 3u);
    // Gives "none" for a section without a header, so that a missing one shows as a failed
    // comparison and not as a null access.
    const auto header_text = [](const DOCX_SECTION& section) {
        return section.header == nullptr ? std::string("none") : testing::describe(section.header->body);
    };
    auto section = py_document.sections().begin();
    // Steps before it reads, so the first span is passed over. The second is the rest of the first
    // section after the page break and still has that section's header; the third is the second
    // section.
    EXPECT_EQ(header_text(*++section), "P(pPr r['Default header of the first section'])");
    EXPECT_EQ(header_text(*++section), "P(pPr r['Header of the second section'])");
    EXPECT_FALSE(py.theme.items.empty());
}

TEST(DocxMainPart, RealDocumentsLoad) {
    struct Case {
        const char* file;
        std::size_t main_parts;
    };
    const Case cases[] = {
        {"corpus/mammoth-tables.docx", 1},          {"corpus/mammoth-text-box.docx", 1},
        {"corpus/mammoth-footnotes.docx", 1},       {"corpus/mammoth-footnote-hyperlink.docx", 1},
        {"corpus/mammoth-simple-list.docx", 1},     {"corpus/mammoth-utf8-bom.docx", 1},
        {"corpus/mammoth-tiny-picture.docx", 1},    {"corpus/mammoth-empty.docx", 1},
        {"corpus/mammoth-comments.docx", 1},        {"corpus/mammoth-endnotes.docx", 1},
        {"corpus/pydocx-test.docx", 1},             {"corpus/pydocx-blk-inner-content.docx", 1},
        {"corpus/pydocx-sct-inner-content.docx", 1},
        // Strict documents bind other namespaces but keep the prefixes, so they read the same.
        {"corpus/mammoth-strict-format.docx", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto opened = open_fixture(c.file);
        // Stops the test at a file that gives another count, since the next step takes the first
        // main part.
        ASSERT_EQ(opened->package.main_parts.size(), c.main_parts);
        CDocxMainPart& main_part = *opened->package.main_parts.front();
        EXPECT_EQ(main_part.body.node->name, "w:body");
        const CDocxDocument document(main_part);
        // Also shows that section properties were found: a span of blocks without them is dropped,
        // so a body that lacks them would leave the list empty.
        EXPECT_FALSE(document.sections().empty());
    }
}

TEST(DocxMainPart, RealDocumentContents) {
    const auto footnotes = open_fixture("corpus/mammoth-footnotes.docx");
    ASSERT_EQ(footnotes->package.main_parts.size(), 1u);
    // Two separators and the notes the text refers to.
    EXPECT_GE(footnotes->package.main_parts.front()->footnotes.footnotes.size(), 3u);

    const auto tables = open_fixture("corpus/mammoth-tables.docx");
    ASSERT_EQ(tables->package.main_parts.size(), 1u);
    const DOCX_BODY& body = tables->package.main_parts.front()->body;
    // Index 1 of a block is a table; a paragraph is 0 and section properties are 2.
    EXPECT_TRUE(std::any_of(body.items.begin(), body.items.end(), [](const DOCX_BLOCK& block) { return block.index() == 1; }));
}

// The model of the document that LibreOffice wrote from the fixture's source, pinned.
TEST(DocxMainPart, LibreOfficeDocumentModel) {
    const auto opened = open_fixture("lo-features.docx");
    ASSERT_EQ(opened->package.main_parts.size(), 1u);
    CDocxMainPart& main_part = *opened->package.main_parts.front();
    // The picture depends on how the text is split into runs, so a fixture written anew may need a
    // new string even if the document looks the same. In the cell with the nested table, that
    // table comes before its paragraph, as in the source.
    EXPECT_EQ(testing::describe(main_part.body),
              // The contents are a content control: only its first paragraph is read.
              "P(pPr r['Contents']) P(pPr r['Introduction']) "
              "P(pPr r['The first paragraph has '] r[rPr 'bold words'] r[', a footnote'] r[rPr w:footnoteReference] "
              "r[' and a '] H(r[rPr 'hyperlink to a page']) r['.']) "
              "P(pPr r['First numbered item']) P(pPr r['Second numbered item']) P(pPr r['A bullet']) "
              "P(pPr r['Another bullet']) P(pPr r['Tables and pictures']) "
              "T(tblPr tblGrid R(trPr C(tcPr P(pPr r['Top left'])) C(tcPr P(pPr r['Top right']))) "
              "R(trPr C(tcPr T(tblPr tblGrid R(trPr C(tcPr P(pPr r['Nested cell'])))) P(pPr r['Below the nested table'])) "
              "C(tcPr P(pPr r['Bottom right'])))) "
              "P(pPr r['A picture: '] r[drawing] r[' inline.']) "
              "P(pPr r[alternate] r['The paragraph that holds the text box.']) "
              "P(pPr r['The second footnote'] r[rPr w:footnoteReference] r[' ends the first section.']) "
              "P(pPr r['Second section']) P(pPr r['This paragraph starts the landscape pages.']) "
              "P(pPr r['The last paragraph of the document.']) sectPr");
    // Four entries for two references in the text. The keys are ids kept as text and not the
    // numbers a reader sees: "0" is a separator, and the first note of the text is "2".
    ASSERT_EQ(main_part.footnotes.footnotes.size(), 4u);
    EXPECT_EQ(testing::describe(main_part.footnotes.footnotes.at("0")), "P(pPr r[w:separator])");
    EXPECT_EQ(testing::describe(main_part.footnotes.footnotes.at("2")),
              "P(pPr r[rPr w:footnoteRef] r[w:tab 'The text of the first footnote.'])");
    // The relationship ids belong to this fixture. The same ids are used again below to check
    // which header and footer the sections take.
    EXPECT_EQ(testing::describe(main_part.headers.at("rId4")->body), "P(pPr r['Portrait header'])");
    EXPECT_EQ(testing::describe(main_part.footers.at("rId5")->body),
              "P(pPr r['Page '] F(r[w:instrText] r[w:fldChar] r['1']))");

    // The text box: a Word shape with its text, and the VML picture that stands in for it.
    const auto box_paragraph = std::find_if(main_part.body.items.begin(), main_part.body.items.end(),
                                            [](const DOCX_BLOCK& block) {
                                                // Found by its picture and not by its position: the
                                                // first paragraph whose properties are followed
                                                // directly by a run with alternate content. The
                                                // inline picture before it is a plain w:drawing and
                                                // does not match.
                                                return testing::describe(block).starts_with("P(pPr r[alternate]");
                                            });
    ASSERT_NE(box_paragraph, main_part.body.items.end());
    const DOCX_PARAGRAPH& paragraph = std::get<0>(*box_paragraph);
    // The first item of the paragraph is its properties, so the run is the second.
    const DOCX_RUN& run = std::get<0>(*std::next(paragraph.items.begin()));
    const DOCX_ALTERNATE_CONTENT& content = std::get<4>(run.items.front());
    // Both forms have to be there, the choice first, before the front() and back() steps below
    // take them apart.
    ASSERT_EQ(testing::kinds_of(content.items), "01");
    // Goes from the choice to its drawing and on to the drawing's frame, taking the first item at
    // each level.
    const DOCX_DRAWING_FRAME& frame = std::get<0>(content.items.front()).items.front().items.front();
    // The graphic follows the placement elements, so it is the last item of the frame.
    const DOCX_GRAPHIC& graphic = std::get<1>(frame.items.back());
    ASSERT_EQ(graphic.shape_texts.size(), 1u);
    EXPECT_EQ(testing::describe_all(graphic.shape_texts.front().items),
              "B(P(pPr r['Text inside the box.']) P(pPr r['A second line of the box.']))");
    // The fallback holds a picture, which is checked just for having content; its text is not
    // compared.
    const DOCX_PICTURE& fallback = std::get<1>(content.items.back()).items.front();
    EXPECT_FALSE(fallback.items.empty());

    // Two sections, each with its own default header and footer.
    const CDocxDocument document(main_part);
    ASSERT_EQ(document.sections().size(), 2u);
    // Compared by address, which proves that the section points at the part owned by the main part
    // and not at another header with the same text.
    EXPECT_EQ(document.sections().front().header, main_part.headers.at("rId4").get());
    EXPECT_EQ(document.sections().back().header, main_part.headers.at("rId6").get());
    EXPECT_EQ(document.sections().back().footer, main_part.footers.at("rId7").get());
}

}  // namespace
}  // namespace qelt

/*
 * Builds a synthetic Word document of a chosen number of pages by joining strings, then packs it
 * as a .docx. make_large_docx() passes the list from package_parts() to the deflating writer, and
 * that list includes the body that make_word_document_xml() assembles page by page. Body and
 * package are tied together only by names: section n refers to rIdHn and rIdFn, for which
 * package_parts() must add relationships, content types and parts. Both sides rely on
 * section_count() and kPagesPerSection to agree on n. Nothing is random, so equal page counts give
 * equal parts.
 */
#include "word_document_generator.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "deflated_package.h"

namespace qelt {
namespace {

constexpr int kPagesPerSection = 50;

// Begins with a space because it is appended straight after a root element's name. Any prefix used
// in the body, headers or footers has to be declared here.
constexpr char kNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

// Rounds up, so a partly filled last section counts: 120 pages give 169 / 50 = 3, and 100 pages
// give 149 / 50 = 2.
int section_count(int pages) { return (pages + kPagesPerSection - 1) / kPagesPerSection; }

// The index becomes the bookmark's id and name, so it must differ for every paragraph of the
// document.
void append_paragraph(std::string& xml, int index) {
    xml += "<w:p w14:paraId=\"1A2B3C4D\" w:rsidR=\"00AB12CD\" w:rsidRDefault=\"00AB12CD\"><w:pPr>"
           "<w:pStyle w:val=\"BodyText\"/><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>"
           "<w:jc w:val=\"both\"/></w:pPr>";
    for (int run = 0; run < 4; ++run) {
        xml += "<w:r w:rsidRPr=\"00CD34EF\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
               "w:eastAsia=\"宋体\"/>";
        // Runs 1 and 3 are bold, so neighbouring runs differ in format and a reader cannot treat
        // the paragraph as one uniform run.
        if (run % 2 == 1) xml += "<w:b/><w:bCs/>";
        xml += "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">";
        // The text goes in unescaped, hence the ready-made &amp;. Its trailing space survives
        // because the element asks for preserved space.
        xml += "Paragraph " + std::to_string(index) + " run " + std::to_string(run) +
               ": the quick brown fox jumps over the lazy dog &amp; 敏捷的棕色狐狸跳过了懒狗。 </w:t></w:r>";
    }
    // The bookmark's start and end are matched by id and enclose a PAGE field made of separate
    // begin, instruction and end runs.
    xml += "<w:bookmarkStart w:id=\"" + std::to_string(index) + "\" w:name=\"_Toc" + std::to_string(index) +
           "\"/><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"" +
           std::to_string(index) + "\"/></w:p>\n";
}

// The numId of 1 must exist in kNumbering, which supplies the visible list numbers; the step
// number is ordinary text.
void append_list_item(std::string& xml, int page, int item) {
    xml += "<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
           "</w:numPr></w:pPr><w:r><w:t>Step " +
           std::to_string(item + 1) + " of page " + std::to_string(page) +
           ": check the terms before you translate. Then save the file.</w:t></w:r></w:p>\n";
}

void append_table(std::string& xml, int index) {
    xml += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    for (int row = 0; row < 3; ++row) {
        xml += "<w:tr>";
        for (int cell = 0; cell < 3; ++cell) {
            // A table cell must contain a paragraph, even for a short text. The label gives table,
            // row and column, such as Cell 7.0.2.
            xml += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>Cell " +
                   std::to_string(index) + "." + std::to_string(row) + "." + std::to_string(cell) +
                   "</w:t></w:r></w:p></w:tc>";
        }
        xml += "</w:tr>";
    }
    xml += "</w:tbl>\n";
}

// Takes a section counted from 0 but writes ids counted from 1, as package_parts() does: section 0
// refers to rIdH1 and rIdF1. The page size is A4 in twentieths of a point.
std::string section_properties(int section) {
    const std::string number = std::to_string(section + 1);
    return "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH" + number +
           "\"/><w:footerReference w:type=\"default\" r:id=\"rIdF" + number +
           "\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
}

// About a printed page: a heading, six paragraphs of some 60 words, a numbered list and a table.
void append_page(std::string& xml, int page) {
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + std::to_string(page + 1) +
           "</w:t></w:r></w:p>\n";
    for (int paragraph = 0; paragraph < 6; ++paragraph)
        append_paragraph(xml, page * 6 + paragraph);
    for (int item = 0; item < 3; ++item)
        append_list_item(xml, page, item);
    append_table(xml, page);
}

// The root name opens and closes the element, so one function serves headers and footers. The text
// is not escaped and must already be valid XML content.
std::string header_footer_xml(std::string_view root, std::string_view text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + std::string(root) + kNamespaces +
           "><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + std::string(text) +
           "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
           "xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></" +
           std::string(root) + ">";
}

// The kind completes the type's address. A target is relative to the owning part's folder:
// word/document.xml from the package root, but header1.xml from the document.
std::string relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

// Overrides the general type that the xml extension gets by default, which would not tell a header
// from a footer.
std::string content_type(std::string_view part, std::string_view kind) {
    return "<Override PartName=\"/word/" + std::string(part) +
           "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + std::string(kind) +
           "+xml\"/>";
}

constexpr char kNumbering[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:numbering "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";

// The parts of the package, stored; the package writer compresses them afterwards.
std::vector<std::pair<std::string, std::string>> package_parts(int pages) {
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
        content_type("document.xml", "document.main") + content_type("numbering.xml", "numbering");
    std::string main_relationships = relationship("rIdN", "numbering", "numbering.xml");
    std::vector<std::pair<std::string, std::string>> parts;
    // Counts from 1 to match the ids in section_properties(); 120 pages produce headers and
    // footers 1 to 3.
    for (int section = 1; section <= section_count(pages); ++section) {
        const std::string number = std::to_string(section);
        types += content_type("header" + number + ".xml", "header") + content_type("footer" + number + ".xml", "footer");
        main_relationships += relationship("rIdH" + number, "header", "header" + number + ".xml") +
                              relationship("rIdF" + number, "footer", "footer" + number + ".xml");
        parts.emplace_back("word/header" + number + ".xml",
                           header_footer_xml("w:hdr", "Quarterly report, part " + number + ". Internal draft."));
        parts.emplace_back("word/footer" + number + ".xml",
                           header_footer_xml("w:ftr", "Prepared by the translation team. Page"));
    }
    types += "</Types>";
    // Inserted after the loop because the type list and the document's relationships are complete
    // only then. They go in front, so the content types come first in the package.
    parts.insert(parts.begin(),
                 {{"[Content_Types].xml", types},
                  {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))},
                  {"word/document.xml", make_word_document_xml(pages)},
                  {"word/_rels/document.xml.rels", relationships(main_relationships)},
                  {"word/numbering.xml", kNumbering}});
    return parts;
}

}  // namespace

std::string make_word_document_xml(int pages) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" +
                      std::string(kNamespaces) + "><w:body>\n";
    for (int page = 0; page < pages; ++page) {
        append_page(xml, page);
        // A break follows each full section except at the document's end: 120 pages break after 50
        // and 100, but 100 pages only after 50, because the closing properties cover the last
        // section.
        const bool section_ends = (page + 1) % kPagesPerSection == 0 && page + 1 < pages;
        if (section_ends)
            xml += "<w:p><w:pPr>" + section_properties(page / kPagesPerSection) + "</w:pPr></w:p>\n";
    }
    // The last section's properties stand directly in the body, as its final element, while
    // earlier ones sit inside a paragraph. For 120 pages this is index 2, which refers to rIdH3.
    xml += section_properties(section_count(pages) - 1) + "</w:body></w:document>";
    return xml;
}

bench::GENERATED_PACKAGE make_large_docx(int pages) { return bench::make_deflated_package(package_parts(pages)); }

}  // namespace qelt

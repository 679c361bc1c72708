#include "presentation_generator.h"

#include <string>
#include <utility>
#include <vector>

namespace qelt::bench {

namespace {

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr char kContentType[] = "application/vnd.openxmlformats-officedocument.presentationml.";
constexpr char kTreeHead[] =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/>";
constexpr char kTreeEnd[] = "</p:spTree></p:cSld>";

const char* const kWords[] = {"market", "quarterly", "growth", "customer", "product", "revenue", "team",
                              "strategy", "region", "launch", "budget", "forecast", "partner", "service"};

std::string words(int seed, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += kWords[(seed * 7 + i * 3) % 14];
    }
    return text;
}

std::string run(std::string_view text, std::string_view properties) {
    return "<a:r><a:rPr lang=\"en-US\" sz=\"1800\"" + std::string(properties) + "/><a:t>" + std::string(text) +
           "</a:t></a:r>";
}

std::string shape(int id, std::string_view name, std::string_view paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + std::string(name) +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"" +
           std::to_string(id * 300000) +
           "\"/><a:ext cx=\"8229600\" cy=\"300000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
           "<p:txBody><a:bodyPr/><a:lstStyle/>" +
           std::string(paragraphs) + "</p:txBody></p:sp>";
}

// Two sentences in three runs: plain, bold, then italic.
std::string body_paragraph(int seed) {
    return "<a:p>" + run("The " + words(seed, 4) + " ", "") + run(words(seed + 1, 3), " b=\"1\"") +
           run(" is " + words(seed + 2, 3) + ". Our " + words(seed + 3, 5) + " follows.", " i=\"1\"") + "</a:p>";
}

std::string table(int seed) {
    std::string xml =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"20\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"457200\" y=\"4000000\"/><a:ext cx=\"8229600\" cy=\"1480000\"/>"
        "</p:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
        "<a:tblGrid><a:gridCol w=\"2057400\"/><a:gridCol w=\"2057400\"/><a:gridCol w=\"2057400\"/>"
        "<a:gridCol w=\"2057400\"/></a:tblGrid>";
    for (int row = 0; row < 4; ++row) {
        xml += "<a:tr h=\"370000\">";
        for (int column = 0; column < 4; ++column)
            xml += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p>" + run(words(seed + row * 4 + column, 2), "") +
                   "</a:p></a:txBody><a:tcPr/></a:tc>";
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

std::string slide_xml(int index) {
    std::string paragraphs;
    for (int k = 0; k < 8; ++k)
        paragraphs += body_paragraph(index * 8 + k);
    return std::string(kHead) + "<p:sld" + kNamespaces + ">" + kTreeHead +
           shape(2, "Title", "<a:p>" + run("Slide " + std::to_string(index + 1) + ": " + words(index, 3), "") +
                                 "</a:p>") +
           shape(3, "Body", paragraphs) + table(index) + kTreeEnd + "</p:sld>";
}

std::string notes_xml(int index) {
    return std::string(kHead) + "<p:notes" + kNamespaces + ">" + kTreeHead +
           shape(2, "Notes", "<a:p>" + run("Say " + words(index, 6) + " first.", "") + "</a:p><a:p>" +
                                 run("Then " + words(index + 5, 6) + ".", "") + "</a:p>") +
           kTreeEnd + "</p:notes>";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kRelationships + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view items) {
    return std::string(kHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

std::string override_type(std::string_view part, std::string_view type) {
    return "<Override PartName=\"/" + std::string(part) + "\" ContentType=\"" + kContentType + std::string(type) +
           "+xml\"/>";
}

}  // namespace

GENERATED_PACKAGE make_large_pptx(int slides) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types = std::string(kHead) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                        override_type("ppt/presentation.xml", "presentation.main") +
                        override_type("ppt/slideMasters/slideMaster1.xml", "slideMaster") +
                        override_type("ppt/slideLayouts/slideLayout1.xml", "slideLayout") +
                        override_type("ppt/notesMasters/notesMaster1.xml", "notesMaster");
    std::string slide_list;
    std::string presentation_relationships =
        relationship("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
        relationship("rId2", "notesMaster", "notesMasters/notesMaster1.xml");
    for (int i = 0; i < slides; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string id = "rId" + std::to_string(i + 10);
        slide_list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        presentation_relationships += relationship(id, "slide", "slides/slide" + n + ".xml");
        types += override_type("ppt/slides/slide" + n + ".xml", "slide") +
                 override_type("ppt/notesSlides/notesSlide" + n + ".xml", "notesSlide");
        parts.emplace_back("ppt/slides/slide" + n + ".xml", slide_xml(i));
        parts.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                           relationships(relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                                         relationship("rId2", "notesSlide", "../notesSlides/notesSlide" + n + ".xml")));
        parts.emplace_back("ppt/notesSlides/notesSlide" + n + ".xml", notes_xml(i));
        parts.emplace_back("ppt/notesSlides/_rels/notesSlide" + n + ".xml.rels",
                           relationships(relationship("rId1", "notesMaster", "../notesMasters/notesMaster1.xml") +
                                         relationship("rId2", "slide", "../slides/slide" + n + ".xml")));
    }
    const std::string master_tree = std::string(kTreeHead) + kTreeEnd;
    const std::string color_map =
        "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
        "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
        "folHlink=\"folHlink\"/>";
    parts.emplace_back("[Content_Types].xml", types + "</Types>");
    parts.emplace_back("_rels/.rels", relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml")));
    parts.emplace_back("ppt/presentation.xml",
                       std::string(kHead) + "<p:presentation" + kNamespaces +
                           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                           "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId2\"/></p:notesMasterIdLst><p:sldIdLst>" +
                           slide_list +
                           "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
                           "cy=\"9144000\"/></p:presentation>");
    parts.emplace_back("ppt/_rels/presentation.xml.rels", relationships(presentation_relationships));
    parts.emplace_back("ppt/slideMasters/slideMaster1.xml",
                       std::string(kHead) + "<p:sldMaster" + kNamespaces + ">" + master_tree + color_map +
                           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                           "</p:sldMaster>");
    parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                       relationships(relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
    parts.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                       std::string(kHead) + "<p:sldLayout" + kNamespaces + ">" + master_tree + "</p:sldLayout>");
    parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                       relationships(relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    parts.emplace_back("ppt/notesMasters/notesMaster1.xml",
                       std::string(kHead) + "<p:notesMaster" + kNamespaces + ">" + master_tree + color_map +
                           "</p:notesMaster>");
    return make_deflated_package(parts);
}

}  // namespace qelt::bench

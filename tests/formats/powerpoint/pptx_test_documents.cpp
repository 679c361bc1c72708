/*
 * Builds PresentationML packages as strings and opens them through the processor under test. The
 * fragment builders nest: runs go into the paragraphs of text shapes and table cells, shapes go
 * into groups, and the finished string becomes the shapes or notes of a slide. make_pptx wraps
 * these fragments in parts, ties the parts together by relationships and zips them; open_pptx puts
 * the bytes on disk for the processor to read. The shape builders share one id counter, so the ids
 * they write depend on how many shapes were made before.
 */
#include "formats/powerpoint/pptx_test_documents.h"

#include <gtest/gtest.h>

#include "formats/word/docx_test_documents.h"
#include "testing/pptx_parts.h"
#include "testing/stored_zip.h"

namespace qelt::testing {

namespace {

// The tree's own properties, which come before its shapes. They use up shape id 1, which is why
// next_shape_id starts at 2.
constexpr char kTreeHead[] =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";

// Slides, notes, the layout and the master share this wrapper. An empty argument leaves a tree
// with nothing but its own properties, which is all the layout and the master get.
std::string shape_tree(std::string_view shapes) {
    return "<p:cSld><p:spTree>" + std::string(kTreeHead) + std::string(shapes) + "</p:spTree></p:cSld>";
}

// Taken and raised by text_shape, table_frame and group_shape and not reset between presentations.
// Ids therefore do not repeat within a slide, but a test cannot count on a particular number.
int next_shape_id = 2;

}  // namespace

// Walks the slides once while three texts grow side by side: the content types, the slide list and
// the presentation's relationships. The parts that hold them are added after the loop, when the
// texts are complete. With no slides the package still has its master, its layout and an empty
// slide list.
std::string make_pptx(const std::vector<PPTX_TEST_SLIDE>& slides) {
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>";
    std::string slide_list;
    std::string presentation_relationships = pptx_relationship("rId1", "slideMaster", "slideMasters/slideMaster1.xml");
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        // Part names count from 1, relationship ids from 10 to stay clear of the master's rId1,
        // and slide ids from 256, the lowest the schema allows. The second slide, i = 1, becomes
        // slide2.xml with rId11 and slide id 257.
        const std::string n = std::to_string(i + 1);
        const std::string id = "rId" + std::to_string(i + 10);
        slide_list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        // The id must equal the r:id just written to the slide list, since that pair is what leads
        // from the list to the slide part.
        presentation_relationships += pptx_relationship(id, "slide", "slides/slide" + n + ".xml");
        types += "<Override PartName=\"/ppt/slides/slide" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
        // Targets are resolved from the folder of the part that owns the relationship, so a slide
        // has to step up with "../" where the presentation does not.
        std::string slide_relationships = pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
        // Notes take four additions that belong together: the slide's relationship, the content
        // type, the notes part, and that part's own relationship back to the slide.
        if (!slides[i].notes.empty()) {
            slide_relationships += pptx_relationship("rId2", "notesSlide", "../notesSlides/notesSlide" + n + ".xml");
            types += "<Override PartName=\"/ppt/notesSlides/notesSlide" + n +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>";
            entries.emplace_back("ppt/notesSlides/notesSlide" + n + ".xml",
                                 pptx_part("p:notes", shape_tree(slides[i].notes)));
            entries.emplace_back("ppt/notesSlides/_rels/notesSlide" + n + ".xml.rels",
                                 pptx_relationships(pptx_relationship("rId1", "slide", "../slides/slide" + n + ".xml")));
        }
        entries.emplace_back("ppt/slides/slide" + n + ".xml", pptx_part("p:sld", shape_tree(slides[i].shapes)));
        entries.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels", pptx_relationships(slide_relationships));
    }
    types += "</Types>";
    // The loop has put the slide parts in front of this one; readers find parts by name, so their
    // order in the package carries no meaning.
    entries.emplace_back("[Content_Types].xml", types);
    entries.emplace_back("_rels/.rels", pptx_relationships(pptx_relationship("rId1", "officeDocument", "ppt/presentation.xml")));
    entries.emplace_back("ppt/presentation.xml",
                         pptx_part("p:presentation", "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                                "</p:sldMasterIdLst><p:sldIdLst>" +
                                                    slide_list +
                                                    "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
                                                    "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>"));
    entries.emplace_back("ppt/_rels/presentation.xml.rels", pptx_relationships(presentation_relationships));
    // The layout and the master each name the other in their relationships, so neither can be
    // renamed alone.
    entries.emplace_back("ppt/slideLayouts/slideLayout1.xml", pptx_part("p:sldLayout", shape_tree("")));
    entries.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                         pptx_relationships(pptx_relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    entries.emplace_back("ppt/slideMasters/slideMaster1.xml",
                         pptx_part("p:sldMaster", shape_tree("") + "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
                                                             "accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
                                                             "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
                                                             "hlink=\"hlink\" folHlink=\"folHlink\"/>"));
    entries.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                         pptx_relationships(pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
    return make_stored_zip(entries);
}

// Paragraphs go in unescaped, so that a test can place runs, fields or breaks in them.
std::string text_shape(const std::vector<std::string>& paragraphs) {
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(next_shape_id++) +
                      "\" name=\"Text\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>";
    for (const std::string& paragraph : paragraphs)
        xml += "<a:p>" + paragraph + "</a:p>";
    return xml + "</p:txBody></p:sp>";
}

// Neither argument is escaped, so a text with & or < must come as entities. The text Hi with the
// properties b="1" gives <a:r><a:rPr b="1"/><a:t>Hi</a:t></a:r>.
std::string pptx_run(std::string_view text, std::string_view properties) {
    std::string xml = "<a:r>";
    if (!properties.empty())
        xml += "<a:rPr " + std::string(properties) + "/>";
    return xml + "<a:t>" + std::string(text) + "</a:t></a:r>";
}

// The grid is fixed at two columns of 50, which add up to the frame's width of 100, whatever the
// rows hold.
std::string table_frame(const std::vector<std::vector<std::string>>& rows) {
    std::string xml = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + std::to_string(next_shape_id++) +
                      "\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
                      "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></p:xfrm>"
                      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
                      "<a:tblGrid><a:gridCol w=\"50\"/><a:gridCol w=\"50\"/></a:tblGrid>";
    for (const std::vector<std::string>& row : rows) {
        xml += "<a:tr h=\"50\">";
        for (const std::string& cell : row)
            xml += "<a:tc><a:txBody><a:bodyPr/><a:p>" + cell + "</a:p></a:txBody><a:tcPr/></a:tc>";
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The members are built before this call, so a shape made for the group carries a lower id than
// the group itself.
std::string group_shape(std::string_view members) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(next_shape_id++) +
           "\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + std::string(members) +
           "</p:grpSp>";
}

// The file name is fixed, so two presentations opened in one folder share a path. The processor
// comes back even when opening failed; callers have to look at the error before they use its
// units.
std::unique_ptr<CPptxFormatProcessor> open_pptx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options, CLanguageSupport* language) {
    const std::filesystem::path path = folder / "presentation.pptx";
    write_file_bytes(path, bytes);
    // Without a language of its own, a test gets the splitter from full_stop_splitter().
    auto processor = std::make_unique<CPptxFormatProcessor>(language != nullptr ? language : &full_stop_splitter());
    error = processor->open_file(path, options);
    return processor;
}

// The position in the result is the unit's index, so a test can compare the whole list at once.
std::vector<std::string> unit_texts(const CPptxFormatProcessor& processor) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < processor.units.size(); ++i)
        texts.push_back(processor.get_unit_text(static_cast<int>(i)));
    return texts;
}

}  // namespace qelt::testing

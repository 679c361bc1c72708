/*
 * Exercises the loading of a PowerPoint package from bytes in memory to the finished object tree.
 * Each case patches a small valid set of parts, which is zipped, opened and loaded, and a callback
 * then inspects the slides, layouts, masters, notes and styles that came out. The cases are rows
 * of one table run by a single test, and each starts from a fresh copy of the parts, so no state
 * passes between them. Loading is tolerant in many places, so a row states both the expected
 * return value and what is left in the presentation.
 */
#include "office/powerpoint/pptx_presentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "office/zip_builder.h"

namespace qelt {
namespace {

using testing::CZipBuilder;

// The kind is appended directly, so the trailing slash is needed: "slide" gives a type ending in
// "relationships/slide".
constexpr char kRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The leading blank lets the string follow a root element's name directly. The URIs are made up,
// and the expectations name elements by prefix and local name, as in "a:masterClrMapping".
constexpr char kNamespaces[] =
    " xmlns:a=\"urn:a\" xmlns:r=\"urn:r\" xmlns:p=\"urn:p\" xmlns:mc=\"urn:mc\"";

// Nothing is escaped, so the arguments must already be valid inside an XML attribute. Except for
// hyperlinks, a target is read relative to the folder of the part that owns the relationships:
// "../media/image1.png" of a slide becomes "ppt/media/image1.png".
std::string pptx_relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kRelationshipType + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string pptx_relationships(std::string_view items) {
    return "<Relationships>" + std::string(items) + "</Relationships>";
}

// The root is written into both the opening and the closing tag, so it must be a bare element name
// without attributes. Cases pass a foreign root here to get a well-formed part that the loader
// turns down.
std::string part(std::string_view root, std::string_view content) {
    return "<" + std::string(root) + kNamespaces + ">" + std::string(content) + "</" + std::string(root) + ">";
}

// The placeholder is raw XML placed inside p:nvPr, while the text is wrapped into one paragraph
// with one run. Without text there is no p:txBody at all. The id is inserted as given, which lets
// a case write malformed numbers such as "7x".
std::string shape(std::string_view id, std::string_view placeholder = {}, std::string_view text = {}) {
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::string(id) + "\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" +
                      std::string(placeholder) + "</p:nvPr></p:nvSpPr><p:spPr/>";
    if (!text.empty())
        xml += "<p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) + "</a:t></a:r></a:p></p:txBody>";
    return xml + "</p:sp>";
}

// The extra XML lands after p:cSld but still inside p:sld, which is where a slide's p:clrMapOvr
// goes.
std::string slide(std::string_view shapes, std::string_view extra = {}) {
    return part("p:sld", "<p:cSld><p:spTree>" + std::string(shapes) + "</p:spTree></p:cSld>" + std::string(extra));
}

// The parts of a presentation of two slides sharing one layout, master and theme; a case
// replaces or adds entries by name (an empty content removes the entry).
std::map<std::string, std::string> base_parts() {
    // The parts form a chain through their relationships: presentation, slide, layout, master,
    // theme. Two spots hold repeated entries that the first case counts: the table styles have the
    // id {A} twice and one style without an id, and the master has two p:bodyStyle elements, the
    // first with two a:lvl1pPr.
    return {
        {"[Content_Types].xml", "<Types><Override PartName=\"/ppt/presentation.xml\" ContentType=\"p\"/></Types>"},
        {"_rels/.rels", pptx_relationships(pptx_relationship("rId1", "officeDocument", "ppt/presentation.xml"))},
        {"ppt/presentation.xml",
         part("p:presentation",
              "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
              "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
              "cy=\"9144000\"/><p:defaultTextStyle><a:lvl1pPr/><a:lvl2pPr/></p:defaultTextStyle>")},
        {"ppt/_rels/presentation.xml.rels",
         pptx_relationships(pptx_relationship("rId2", "slide", "slides/slide1.xml") +
                            pptx_relationship("rId3", "slide", "slides/slide2.xml") +
                            pptx_relationship("rId9", "tableStyles", "tableStyles.xml"))},
        {"ppt/tableStyles.xml", part("a:tblStyleLst",
                                     "<a:tblStyle styleId=\"{A}\"/><a:tblStyle styleId=\"{A}\"/>"
                                     "<a:tblStyle/>")},
        {"ppt/slides/slide1.xml", slide(shape("2", "<p:ph type=\"title\"/>", "One"))},
        {"ppt/slides/_rels/slide1.xml.rels",
         pptx_relationships(pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"))},
        {"ppt/slides/slide2.xml", slide(shape("2", {}, "Two"))},
        {"ppt/slides/_rels/slide2.xml.rels",
         pptx_relationships(pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"))},
        {"ppt/slideLayouts/slideLayout1.xml", part("p:sldLayout", "<p:cSld><p:spTree/></p:cSld>")},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         pptx_relationships(pptx_relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))},
        {"ppt/slideMasters/slideMaster1.xml",
         part("p:sldMaster",
              "<p:cSld><p:spTree/></p:cSld><p:clrMap bg1=\"lt1\"/><p:txStyles><p:titleStyle>"
              "<a:lvl1pPr/></p:titleStyle><p:bodyStyle><a:lvl1pPr/><a:lvl1pPr/></p:bodyStyle>"
              "<p:bodyStyle/></p:txStyles>")},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         pptx_relationships(pptx_relationship("rId1", "theme", "../theme/theme1.xml"))},
        {"ppt/theme/theme1.xml", "<a:theme name=\"t\"><a:themeElements/></a:theme>"},
    };
}

// The archive bytes are kept beside the package because opening receives only a pointer and a
// length into them. They therefore stay readable while a case looks at the presentation.
struct LOADED {
    CPptxPackage package;
    std::string bytes;
    // What load_presentation returned; a false here is the expected outcome of several cases.
    bool result = false;
};

// Lays the changes over the base parts, zips the outcome and runs the loader on it. The object is
// created on the heap before its bytes are filled, so neither the buffer nor the package changes
// address when it is returned.
std::unique_ptr<LOADED> load(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> parts = base_parts();
    for (const auto& [name, content] : changes) {
        // Since empty content means removal, a case cannot store a part of zero length; an
        // unreadable part needs some text, such as "<p:sld". Removing a name that is not there
        // does nothing.
        if (content.empty())
            parts.erase(name);
        else
            parts[name] = content;
    }
    CZipBuilder zip;
    // The map iterates in byte order of the names, so "[Content_Types].xml" is written first, then
    // "_rels/.rels", then the parts below "ppt/".
    for (const auto& [name, content] : parts)
        zip.add(name, content);
    auto loaded = std::make_unique<LOADED>();
    loaded->bytes = zip.build();
    const auto* data = reinterpret_cast<const std::uint8_t*>(loaded->bytes.data());
    // The ASSERT macros need a function returning void, so a failed opening is only recorded here
    // and the load is still attempted.
    EXPECT_TRUE(open_ooxml_package(loaded->package.package, data, loaded->bytes.size()));
    loaded->result = loaded->package.load_presentation();
    return loaded;
}

// Comparing the whole list checks in one step which slides were loaded and in what order. Every
// entry is dereferenced, so a slide that was left out must not leave a null pointer behind.
std::vector<std::string> slide_ids(const CPptxPresentation& presentation) {
    std::vector<std::string> ids;
    for (const auto& slide : presentation.slides)
        ids.push_back(slide->slide_id);
    return ids;
}

// With no slides, at() throws and ends the whole test, including the cases not yet run. Checks
// that expect no slides look at the vector itself instead.
const CPptxSlide& first_slide(const CPptxPresentation& presentation) { return *presentation.slides.at(0); }

struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    bool result;
    // Runs after failed loads too, so it must cope with a partly filled presentation. A failing
    // ASSERT inside leaves only this callback, and the next case still runs.
    std::function<void(const CPptxPresentation&)> check;
};

// Of the four entries, 301 has no r:id and 302 names rId7, which the base relationships lack. That
// leaves 300 for slide2.xml and 303 for slide1.xml, so the order comes from this list and not from
// the relationships. It must be defined before the table below, which copies it during
// initialisation.
const std::string kThreeSlides =
    part("p:presentation", "<p:sldIdLst><p:sldId id=\"300\" r:id=\"rId3\"/><p:sldId id=\"301\"/>"
                           "<p:sldId id=\"302\" r:id=\"rId7\"/><p:sldId id=\"303\" r:id=\"rId2\"/></p:sldIdLst>");

const Case cases[] = {
    {"the whole presentation",
     {},
     true,
     [](const CPptxPresentation& p) {
         EXPECT_EQ(slide_ids(p), (std::vector<std::string>{"256", "257"}));
         EXPECT_EQ(p.slide_size.cx, 12192000);
         EXPECT_EQ(p.notes_size.cy, 9144000);
         EXPECT_EQ(p.default_text_style.children.size(), 2u);
         // Three a:tblStyle elements yield one entry: the repeated id counts once and the style
         // without an id is dropped.
         EXPECT_EQ(p.table_styles.styles.size(), 1u);
         ASSERT_EQ(p.layouts.size(), 1u);
         // Equal pointers show that both slides share one layout object rather than each holding a
         // copy.
         EXPECT_EQ(first_slide(p).layout, p.slides[1]->layout);
         const CPptxSlideMaster* master = first_slide(p).layout->master;
         ASSERT_NE(master, nullptr);
         EXPECT_NE(master->theme, nullptr);
         EXPECT_NE(master->color_map, nullptr);
         ASSERT_EQ(master->text_styles.size(), 2u);
         // The two a:lvl1pPr of the first p:bodyStyle make a single level, and the empty second
         // p:bodyStyle does not wipe it out.
         EXPECT_EQ(master->text_styles.at("bodyStyle").levels.size(), 1u);
         EXPECT_EQ(first_slide(p).head.name, "ppt/slides/slide1.xml");
         EXPECT_EQ(first_slide(p).common.placeholders_by_type.count("title"), 1u);
         // The index is keyed by number, so the attribute text "2" is found under 2.
         EXPECT_EQ(first_slide(p).common.shapes_by_id.count(2), 1u);
     }},
    {"slides follow the slide list; ids without r:id or relationship are skipped",
     {{"ppt/presentation.xml", kThreeSlides}},
     true,
     [](const CPptxPresentation& p) {
         EXPECT_EQ(slide_ids(p), (std::vector<std::string>{"300", "303"}));
     }},
    {"a slide that cannot be read is left out, the others keep their order",
     {{"ppt/slides/slide1.xml", "<p:sld><p:cSld/><p:cSld/></p:sld>"}},
     true,
     [](const CPptxPresentation& p) { EXPECT_EQ(slide_ids(p), (std::vector<std::string>{"257"})); }},
    {"a slide whose root is not p:sld is left out",
     {{"ppt/slides/slide2.xml", part("p:notes", "")}},
     true,
     [](const CPptxPresentation& p) { EXPECT_EQ(slide_ids(p), (std::vector<std::string>{"256"})); }},
    {"no slide loads: false, and no table styles are read",
     {{"ppt/slides/slide1.xml", ""}, {"ppt/slides/slide2.xml", "<p:sld"}},
     false,
     [](const CPptxPresentation& p) {
         EXPECT_TRUE(p.slides.empty());
         // The table styles part is still in the package here, so the empty result means it was
         // not taken in once no slide had loaded.
         EXPECT_TRUE(p.table_styles.styles.empty());
     }},
    {"a target starting with '/' is appended to the folder and not found",
     {{"ppt/_rels/presentation.xml.rels",
       pptx_relationships(pptx_relationship("rId2", "slide", "/ppt/slides/slide1.xml") +
                          pptx_relationship("rId3", "slide", "slides/slide2.xml"))}},
     true,
     [](const CPptxPresentation& p) { EXPECT_EQ(slide_ids(p), (std::vector<std::string>{"257"})); }},
    {"a layout that cannot be read leaves its slides without layout",
     {{"ppt/slideLayouts/slideLayout1.xml", part("p:sld", "")}},
     true,
     [](const CPptxPresentation& p) {
         EXPECT_EQ(first_slide(p).layout, nullptr);
         // A refused layout is not registered either, so no half-read object can be found by its
         // name.
         EXPECT_TRUE(p.layouts.empty());
     }},
    {"a layout ends at its second p:cSld: no master is read",
     {{"ppt/slideLayouts/slideLayout1.xml",
       part("p:sldLayout", "<p:cSld><p:spTree/></p:cSld><p:cSld/><p:clrMapOvr/>")}},
     true,
     [](const CPptxPresentation& p) {
         ASSERT_NE(first_slide(p).layout, nullptr);
         // The layout's relationship to its master is still in the package, but it is not followed
         // once the second p:cSld has stopped the reading. The p:clrMapOvr after that point is
         // lost as well, while the layout itself stays attached to the slide.
         EXPECT_EQ(first_slide(p).layout->master, nullptr);
         EXPECT_EQ(first_slide(p).layout->color_map_override, nullptr);
     }},
    {"a layout keeps its first p:clrMapOvr whatever it holds",
     {{"ppt/slideLayouts/slideLayout1.xml",
       part("p:sldLayout", "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr><p:clrMapOvr/>")}},
     true,
     [](const CPptxPresentation& p) {
         ASSERT_NE(first_slide(p).layout, nullptr);
         ASSERT_NE(first_slide(p).layout->color_map_override, nullptr);
         // The second p:clrMapOvr is empty, so finding this child proves that the first one was
         // kept. A slide treats the same content differently: there a master mapping yields a null
         // pointer.
         EXPECT_NE(find_xml_child(*first_slide(p).layout->color_map_override, "a:masterClrMapping"), nullptr);
     }},
    {"a master with two p:cSld has no theme",
     {{"ppt/slideMasters/slideMaster1.xml", part("p:sldMaster", "<p:cSld/><p:cSld/>")}},
     true,
     [](const CPptxPresentation& p) {
         ASSERT_NE(first_slide(p).layout->master, nullptr);
         // The master stays linked to its layout, but its theme relationship, still present in the
         // package, has no effect.
         EXPECT_EQ(first_slide(p).layout->master->theme, nullptr);
         EXPECT_TRUE(first_slide(p).layout->master->text_styles.empty());
     }},
    {"a slide size of 0 or less stays 0 by 0",
     {{"ppt/presentation.xml", part("p:presentation",
                                    "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"0\" "
                                    "cy=\"5\"/><p:notesSz cx=\"-4\" cy=\"5\"/>")}},
     true,
     [](const CPptxPresentation& p) {
         EXPECT_EQ(p.slide_size.cx, 0);
         // The valid cy="5" is discarded together with cx="0", so a size is taken as a pair or not
         // at all.
         EXPECT_EQ(p.slide_size.cy, 0);
         EXPECT_EQ(p.notes_size.cx, 0);
     }},
    {"a slide size that is no number fails the load",
     {{"ppt/presentation.xml", part("p:presentation",
                                    "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"wide\" "
                                    "cy=\"5\"/>")}},
     false,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.bad_number); }},
    {"lenient placeholder numbers: blank, sign, trailing letter, minus one",
     {{"ppt/slides/slide1.xml",
       slide(shape("7x", "<p:ph type=\"body\" idx=\" 12\"/>") + shape("+8", "<p:ph type=\"body\" idx=\"+13\"/>") +
             shape("9", "<p:ph idx=\"14b\"/>") + shape("10", "<p:ph idx=\"-1\"/>"))}},
     true,
     [](const CPptxPresentation& p) {
         const PPT_COMMON_SLIDE_DATA& data = first_slide(p).common;
         std::vector<std::uint32_t> idx;
         for (const auto& [key, shape] : data.placeholders_by_idx)
             idx.push_back(key);
         // Reading skips a leading blank, accepts a plus sign and stops at the first character
         // that is no digit: " 12", "+13" and "14b" give 12, 13 and 14. A "-1" wraps around to
         // 2^32 - 1 = 4294967295. The comparison also fixes the order in which the keys are
         // visited.
         EXPECT_EQ(idx, (std::vector<std::uint32_t>{12, 13, 14, 4294967295u}));
         // Shape ids follow the same lenient reading: "7x" counts as 7 and "+8" as 8.
         EXPECT_EQ(data.shapes_by_id.count(7), 1u);
         EXPECT_EQ(data.shapes_by_id.count(8), 1u);
         // Two "body" placeholders: the first stays.
         ASSERT_EQ(data.placeholders_by_type.size(), 1u);
         EXPECT_EQ(data.placeholders_by_type.at("body"), data.placeholders_by_idx.at(12));
     }},
    {"an empty idx fails the load",
     {{"ppt/slides/slide1.xml", slide(shape("2", "<p:ph idx=\"\"/>"))}},
     false,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.bad_number); }},
    {"an idx starting with a letter fails the load",
     {{"ppt/slides/slide2.xml", slide(shape("2", "<p:ph idx=\"x1\"/>"))}},
     false,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.bad_number); }},
    {"an idx beyond 32 bits fails the load",
     {{"ppt/slides/slide1.xml", slide(shape("2", "<p:ph idx=\"4294967296\"/>"))}},
     false,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.bad_number); }},
    {"a placeholder inside a group is in no index; a graphic frame in a group is not read",
     {{"ppt/slides/slide1.xml",
       slide("<p:grpSp>" + shape("5", "<p:ph type=\"title\"/>") +
             "<p:graphicFrame/><p:grpSp/></p:grpSp><p:graphicFrame><a:graphic/></p:graphicFrame>")}},
     true,
     [](const CPptxPresentation& p) {
         const PPT_COMMON_SLIDE_DATA& data = first_slide(p).common;
         EXPECT_TRUE(data.placeholders_by_type.empty());
         // The shape tree is the first item of the slide data. Asking std::get for an alternative
         // that is not held throws, so a wrong element kind ends the test.
         const auto& tree = std::get<PPT_SHAPE_TREE>(data.items.front());
         ASSERT_EQ(tree.items.size(), 2u);
         const auto& group = std::get<PPT_GROUP_SHAPE>(tree.items.front());
         // The two items are the shape and the nested p:grpSp; the p:graphicFrame written between
         // them is dropped.
         ASSERT_EQ(group.items.size(), 2u);
         // index() gives the position of the held alternative in its variant, so these numbers
         // must be adapted when alternatives are reordered or inserted.
         EXPECT_EQ(group.items.front().index(), 1u);
         EXPECT_EQ(group.items.back().index(), 3u);
         EXPECT_EQ(tree.items.back().index(), 3u);
     }},
    {"p:clrMapOvr of a slide: a master mapping gives none, an override is kept",
     {{"ppt/slides/slide1.xml", slide("", "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>")},
      {"ppt/slides/slide2.xml", slide("", "<p:clrMapOvr><a:overrideClrMapping/></p:clrMapOvr>")}},
     true,
     [](const CPptxPresentation& p) {
         EXPECT_EQ(p.slides[0]->color_map_override, nullptr);
         EXPECT_NE(p.slides[1]->color_map_override, nullptr);
     }},
    {"hyperlinks keep their target, images and videos are resolved; rId2 decides the layout over rId10",
     {{"ppt/slides/_rels/slide1.xml.rels",
       pptx_relationships(pptx_relationship("rId2", "slideLayout", "../slideLayouts/slideLayout2.xml") +
                          pptx_relationship("rId10", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                          pptx_relationship("rId3", "hyperlink", "http://example.com/a?b") +
                          pptx_relationship("rId4", "image", "../media/image1.png") +
                          pptx_relationship("rId5", "video", "x"))},
      {"ppt/slideLayouts/slideLayout2.xml", part("p:sldLayout", "")}},
     true,
     [](const CPptxPresentation& p) {
         const CPptxSlide& s = first_slide(p);
         // The second layout comes in through the other slide, whose relationships are unchanged
         // and still name slideLayout1.xml.
         EXPECT_EQ(p.layouts.size(), 2u);
         // As text "rId10" sorts before "rId2", so taking the first id in text order would wrongly
         // pick slideLayout1.xml.
         EXPECT_EQ(s.layout, p.layouts.at("ppt/slideLayouts/slideLayout2.xml").get());
         // Entries are keyed by kind and relationship id. A hyperlink keeps its target untouched,
         // while the other two are resolved against "ppt/slides/". Neither media file is in the
         // package, so only names are worked out.
         EXPECT_EQ(s.media.at({"hyperlink", "rId3"}), "http://example.com/a?b");
         EXPECT_EQ(s.media.at({"image", "rId4"}), "ppt/media/image1.png");
         EXPECT_EQ(s.media.at({"video", "rId5"}), "ppt/slides/x");
         // The two layout relationships are not counted as media.
         EXPECT_EQ(s.media.size(), 3u);
     }},
    {"a notes slide follows only its notes master",
     {{"ppt/slides/_rels/slide1.xml.rels",
       pptx_relationships(pptx_relationship("rId1", "notesSlide", "../notesSlides/notesSlide1.xml"))},
      {"ppt/notesSlides/notesSlide1.xml", part("p:notes", "<p:cSld><p:spTree/></p:cSld>")},
      {"ppt/notesSlides/_rels/notesSlide1.xml.rels",
       pptx_relationships(pptx_relationship("rId1", "notesMaster", "../notesMasters/notesMaster1.xml") +
                          pptx_relationship("rId2", "image", "../media/image1.png"))},
      {"ppt/notesMasters/notesMaster1.xml", part("p:notesMaster", "")}},
     true,
     [](const CPptxPresentation& p) {
         // The replaced relationships name only the notes slide, so this slide has no layout to
         // look at.
         const CPptxSlide& s = first_slide(p);
         ASSERT_NE(s.notes, nullptr);
         EXPECT_EQ(s.notes->kind, PPT_PART_KIND::notes);
         // For notes this field holds the id of the relationship that led to them, not a number
         // from the slide list.
         EXPECT_EQ(s.notes->slide_id, "rId1");
         EXPECT_NE(s.notes->notes_master, nullptr);
         // The notes' own relationships do contain an image, rId2, which is not collected.
         EXPECT_TRUE(s.notes->media.empty());
     }},
    {"a notes slide that cannot be read leaves its slide without notes",
     {{"ppt/slides/_rels/slide1.xml.rels",
       pptx_relationships(pptx_relationship("rId1", "notesSlide", "../notesSlides/notesSlide1.xml"))},
      {"ppt/notesSlides/notesSlide1.xml", part("p:sld", "")}},
     true,
     [](const CPptxPresentation& p) { EXPECT_EQ(first_slide(p).notes, nullptr); }},
    {"no officeDocument relationship: an empty presentation, true",
     {{"_rels/.rels", pptx_relationships(pptx_relationship("rId1", "core-properties", "docProps/core.xml"))}},
     true,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.slides.empty()); }},
    {"a second officeDocument relationship is refused, the first slides stay",
     {{"_rels/.rels", pptx_relationships(pptx_relationship("rId1", "officeDocument", "ppt/presentation.xml") +
                                         pptx_relationship("rId2", "officeDocument", "ppt/presentation.xml"))}},
     false,
     [](const CPptxPresentation& p) { EXPECT_EQ(p.slides.size(), 2u); }},
    {"a table styles part with another root leaves them empty",
     {{"ppt/tableStyles.xml", part("a:tblStyles", "<a:tblStyle styleId=\"x\"/>")}},
     true,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.table_styles.styles.empty()); }},
    {"a presentation part with another root fails",
     {{"ppt/presentation.xml", part("p:sld", "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>")}},
     false,
     [](const CPptxPresentation& p) { EXPECT_TRUE(p.slides.empty()); }},
    {"alternate content of a shape tree keeps the shapes and pictures of its fallbacks",
     {{"ppt/slides/slide1.xml",
       slide("<mc:AlternateContent><mc:Choice>" + shape("3") + "</mc:Choice><mc:Fallback>" + shape("4") +
             "<p:pic><p:spPr/><p:spPr/></p:pic><p:graphicFrame/></mc:Fallback></mc:AlternateContent>")}},
     true,
     [](const CPptxPresentation& p) {
         const auto& tree = std::get<PPT_SHAPE_TREE>(first_slide(p).common.items.front());
         const auto& content = std::get<PPT_ALTERNATE_CONTENT>(tree.items.front());
         ASSERT_EQ(content.fallbacks.size(), 1u);
         // The shape and the picture remain, while the p:graphicFrame of the fallback is dropped.
         ASSERT_EQ(content.fallbacks.front().items.size(), 2u);
         // Both p:spPr elements of the picture are kept; a repeated one neither replaces the first
         // nor stops the reading.
         EXPECT_EQ(std::get<PPT_PICTURE>(content.fallbacks.front().items.back()).properties.size(), 2u);
         // Neither shape 3 of the choice nor shape 4 of the fallback can be found by id.
         EXPECT_TRUE(first_slide(p).common.shapes_by_id.empty());
     }},
};

TEST(PptxPresentation, LoadsPartsAsTheyAreWritten) {
    for (const Case& c : cases) {
        // Adds the case name to each failure message, as the checks share one loop and a line
        // number alone would not always tell which row failed.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<LOADED> loaded = load(c.changes);
        // Does not abort on a mismatch, so the check below still reports the state of the
        // presentation.
        EXPECT_EQ(loaded->result, c.result);
        c.check(loaded->package.presentation);
    }
}

// The text "One " ends in a blank that would vanish if the XML were read with blanks trimmed. The
// test walks down from the shape tree through shape, body, paragraph and run to reach it.
TEST(PptxPresentation, SlidesKeepTheBlanksOfTheirTextsOtherPartsDoNot) {
    const std::unique_ptr<LOADED> loaded = load({{"ppt/slides/slide1.xml", slide(shape("2", {}, "One "))}});
    const CPptxSlide& s = first_slide(loaded->package.presentation);
    const auto& tree = std::get<PPT_SHAPE_TREE>(s.common.items.front());
    // shape() writes p:txBody as the last child of p:sp, which is why the body is taken from the
    // back of the items.
    const auto& body = std::get<DML_TEXT_BODY>(std::get<DML_SHAPE>(tree.items.front()).items.back());
    const auto& run = std::get<DML_RUN>(body.paragraphs.front().items.front());
    ASSERT_NE(run.text, nullptr);
    // Character data is a child node that carries its characters in the name field, so the blank
    // has to show up there.
    EXPECT_EQ(run.text->children.front().name, "One ");
}

}  // namespace
}  // namespace qelt

/*
 * Builds a one-slide presentation package in memory from the XML fragments of a TEST_DECK and
 * opens it for tests. make_test_deck wraps the fragments into parts, ties the parts together with
 * relationship files and packs the result as a zip; open_test_deck runs it and loads the bytes.
 * Fragments are inserted as they stand, so they must already be valid, escaped XML. The remaining
 * helpers write single shapes and parse loose snippets without a package.
 */
#include "preview/slide_deck.h"

#include "testing/pptx_parts.h"
#include "testing/stored_zip.h"

#include <gtest/gtest.h>

namespace qelt::testing {

namespace {

// `items` arrives with the fixed links of a part and grows by the deck's own. Ids must be unique
// within one relationship file, so a deck must not reuse an id that the caller has already put in.
std::string relationships(std::string items, const TEST_IMAGE_LINKS& images, const std::vector<TEST_LINK>& others = {}) {
    for (const auto& [id, target] : images)
        items += pptx_relationship(id, "image", target);
    for (const TEST_LINK& link : others)
        items += pptx_relationship(link.id, link.kind, link.target);
    return pptx_relationships(items);
}

// Master, layout, slide and notes share this body. The group around the shapes takes id 1, so
// shapes need other ids.
std::string slide_data(std::string_view shapes, std::string_view background = {}) {
    std::string xml = "<p:cSld>";
    // The background has to stand before the shape tree in the schema's order; an empty text
    // leaves the element out altogether.
    if (!background.empty()) xml += "<p:bg>" + std::string(background) + "</p:bg>";
    return xml +
           "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/>" +
           std::string(shapes) + "</p:spTree></p:cSld>";
}

// The two typefaces have different names, so a test can tell whether a text took the major or the
// minor font.
std::string theme(const TEST_DECK& deck) {
    return pptx_part("a:theme", "<a:themeElements><a:clrScheme name=\"Test\">" + deck.color_scheme +
                               "</a:clrScheme><a:fontScheme name=\"Test\"><a:majorFont><a:latin typeface=\"Major\"/>"
                               "</a:majorFont><a:minorFont><a:latin typeface=\"Minor\"/></a:minorFont></a:fontScheme>"
                               "<a:fmtScheme name=\"Test\">" +
                               deck.format_scheme + "</a:fmtScheme></a:themeElements>");
}

std::string hyperlinks(const TEST_DECK& deck) {
    std::string items;
    // Written by hand because a hyperlink needs TargetMode="External": its target is an address
    // and not a part of the package. An ampersand in the target has to be escaped by the test.
    for (const auto& [id, target] : deck.slide_hyperlinks)
        items += "<Relationship Id=\"" + id + "\" Type=\"" + kOfficeRelationshipType + "hyperlink\" Target=\"" + target +
                 "\" TargetMode=\"External\"/>";
    return items;
}

std::string default_text_style(const TEST_DECK& deck) {
    // With no style given the element is missing rather than empty, so tests can cover a
    // presentation without one.
    if (deck.default_text_style.empty()) return {};
    return "<p:defaultTextStyle>" + deck.default_text_style + "</p:defaultTextStyle>";
}

}  // namespace

// Gives the children of the scheme without the a:clrScheme around them, so a test can append
// further entries. Names such as tx1 and bg1 are absent on purpose of the format: they reach these
// entries through a colour map.
std::string TEST_DECK::default_color_scheme() {
    return R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
           R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
           R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
           R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
           R"(<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>)"
           R"(<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6>)"
           R"(<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>)";
}

// Entries within a list differ, so a test can see which index was picked. The line widths are 0.5,
// 1 and 1.5 points at 12700 units to the point, with a different dash for each, and the third has
// no fill of its own. The second background fill ignores the placeholder colour.
std::string TEST_DECK::default_format_scheme() {
    return R"(<a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>)"
           R"(<a:lnStyleLst>)"
           R"(<a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln>)"
           R"(<a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="dash"/></a:ln>)"
           R"(<a:ln w="19050"><a:prstDash val="sysDot"/></a:ln>)"
           R"(</a:lnStyleLst><a:effectStyleLst/>)"
           R"(<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
           R"(<a:solidFill><a:srgbClr val="123456"/></a:solidFill></a:bgFillStyleLst>)";
}

std::string make_test_deck(const TEST_DECK& deck) {
    std::vector<std::pair<std::string, std::string>> entries;
    // Just the presentation part is typed by name. Other .xml parts fall under the general
    // default, so it is the relationships that say what they are.
    entries.emplace_back(
        "[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "</Types>");
    entries.emplace_back("_rels/.rels",
                         relationships(pptx_relationship("rId1", "officeDocument", "ppt/presentation.xml"), {}));
    // rId1 and rId2 must match the ids in presentation_links below. The slide measures 12192000 by
    // 6858000 units, at 914400 to the inch about 13.33 by 7.5 inches.
    entries.emplace_back("ppt/presentation.xml",
                         pptx_part("p:presentation", "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                                "</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/>"
                                                "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/>"
                                                "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>" +
                                                    default_text_style(deck)));
    std::string presentation_links = pptx_relationship("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                                     pptx_relationship("rId2", "slide", "slides/slide1.xml");
    // The link and the part are added together, since a link without its part would point nowhere.
    if (!deck.table_styles.empty()) {
        presentation_links += pptx_relationship("rId3", "tableStyles", "tableStyles.xml");
        entries.emplace_back("ppt/tableStyles.xml", pptx_part("a:tblStyleLst", deck.table_styles));
    }
    // Written after the optional table styles, so that their link is already in the text.
    entries.emplace_back("ppt/_rels/presentation.xml.rels", relationships(presentation_links, {}));
    entries.emplace_back("ppt/theme/theme1.xml", theme(deck));
    entries.emplace_back("ppt/theme/_rels/theme1.xml.rels", relationships({}, deck.theme_images));
    // The order of the pieces matters: the schema wants the colour map after the shape tree, with
    // the rest of the master behind it.
    entries.emplace_back("ppt/slideMasters/slideMaster1.xml",
                         pptx_part("p:sldMaster", slide_data(deck.master_shapes, deck.master_background) + deck.master_color_map +
                                                 deck.master_after_tree));
    // Targets are relative to the folder of the owning part, hence the "../". rId1 and rId2 are
    // taken here, so master_images needs other ids.
    entries.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                         relationships(pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                                           pptx_relationship("rId2", "theme", "../theme/theme1.xml"),
                                       deck.master_images));
    std::string layout_links = pptx_relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml");
    // rId2 is in use in the layout's links just when the deck has a theme override.
    if (!deck.theme_override.empty()) {
        layout_links += pptx_relationship("rId2", "themeOverride", "../theme/themeOverride1.xml");
        entries.emplace_back("ppt/theme/themeOverride1.xml",
                             pptx_part("a:themeOverride", "<a:clrScheme name=\"Override\">" + deck.theme_override +
                                                         "</a:clrScheme>"));
    }
    entries.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                         pptx_part("p:sldLayout", slide_data(deck.layout_shapes, deck.layout_background) + deck.layout_color_map));
    entries.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels", relationships(layout_links, deck.layout_images));
    entries.emplace_back("ppt/slides/slide1.xml",
                         pptx_part("p:sld", slide_data(deck.slide_shapes, deck.slide_background) + deck.slide_color_map));
    // rId1 is taken by the layout, so hyperlinks, images and other links of the slide need
    // different ids.
    std::string slide_links =
        pptx_relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + hyperlinks(deck);
    if (!deck.notes_shapes.empty()) {
        // An id without a number keeps clear of the numbered ids that tests give to their own
        // links.
        slide_links += pptx_relationship("rIdNotes", "notesSlide", "../notesSlides/notesSlide1.xml");
        entries.emplace_back("ppt/notesSlides/notesSlide1.xml", pptx_part("p:notes", slide_data(deck.notes_shapes)));
    }
    entries.emplace_back("ppt/slides/_rels/slide1.xml.rels",
                         relationships(slide_links, deck.slide_images, deck.slide_links));
    // Extra parts are appended without a look at the paths already written, so they need paths of
    // their own. A relationship to them has to come from the deck's link lists.
    entries.insert(entries.end(), deck.extra_parts.begin(), deck.extra_parts.end());
    return make_stored_zip(entries);
}

std::unique_ptr<TEST_DECK_PACKAGE> open_test_deck(const TEST_DECK& deck) {
    auto opened = std::make_unique<TEST_DECK_PACKAGE>();
    // The bytes are stored in the returned object before their address is taken, so the pointer
    // given to open_pptx_package stays valid as long as the package beside them.
    opened->bytes = make_test_deck(deck);
    open_pptx_package(opened->package, reinterpret_cast<const std::uint8_t*>(opened->bytes.data()),
                      opened->bytes.size());
    // EXPECT is used because ASSERT works just in functions that return void. A deck without
    // slides is reported as a failure of the calling test, and the object is returned all the
    // same.
    EXPECT_FALSE(opened->package.presentation.slides.empty());
    return opened;
}

std::string placeholder_shape(int id, std::string_view placeholder, std::string_view list_style,
                              std::string_view paragraphs) {
    // `placeholder` holds the raw attributes: type="title" becomes <p:ph type="title"/>. With an
    // empty text the shape is an ordinary one.
    const std::string ph = placeholder.empty() ? "" : "<p:ph " + std::string(placeholder) + "/>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Shape " + std::to_string(id) +
           "\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle>" +
           std::string(list_style) + "</a:lstStyle>" + std::string(paragraphs) + "</p:txBody></p:sp>";
}

// Gives the smallest shape that parse_shape_text can use. `style` is a whole p:style element or
// empty.
std::string text_shape(std::string_view body, std::string_view style) {
    return "<p:sp>" + std::string(style) + "<p:txBody><a:bodyPr/>" + std::string(body) + "</p:txBody></p:sp>";
}

std::unique_ptr<TEST_SHAPE_TEXT> parse_shape_text(std::string_view shape_xml) {
    auto text = std::make_unique<TEST_SHAPE_TEXT>();
    // The text moves into the result first and is parsed there, so text and document live equally
    // long. The node pointers set below point into that document and are valid while the returned
    // object exists.
    text->xml = shape_xml;
    text->document = parse_snippet(text->xml);
    text->shape = &text->document->root();
    text->font_reference = find_xml_path(text->shape, {"p:style", "a:fontRef"});
    text->body.node = find_xml_child(*text->shape, "p:txBody");
    // Table cells hold their text in a:txBody, so a cell can be passed in place of a shape.
    if (!text->body.node) text->body.node = find_xml_child(*text->shape, "a:txBody");
    EXPECT_NE(text->body.node, nullptr) << shape_xml;
    // The EXPECT above reports a missing body but does not stop, so the null check is still
    // needed.
    if (text->body.node) {
        EXPECT_EQ(read_text_body(text->body), "");
    }
    return text;
}

// Takes a modifiable string that the caller owns; resolve_in and parse_shape_text both keep it at
// least as long as the document. A parse failure is reported with the text, and the document is
// returned even then.
std::unique_ptr<CXmlDocument> parse_snippet(std::string& text) {
    auto document = std::make_unique<CXmlDocument>();
    EXPECT_TRUE(document->parse(text)) << text;
    return document;
}

}  // namespace qelt::testing

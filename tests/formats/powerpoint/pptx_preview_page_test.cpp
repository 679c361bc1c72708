/*
 * Opens small decks put together from XML strings and checks the HTML preview page and the storage
 * that serves it with its style sheet, script and pictures. A test fills the fields of a TEST_DECK
 * that it cares about, open_deck packs and opens it, and get_preview_html gives the page to
 * search. The searches are for literal text, so blanks, quotes and the order of attributes in the
 * page count as part of the result. Run ids are checked both ways, from unit to element and from
 * element back to unit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"
#include "formats/preview_page_checks.h"
#include "preview/preview_resources.h"
#include "preview/slide_deck.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TEST_DECK;

// A box of 100 by 100 pixels (952500 EMU at 9525 to a pixel) with one run, so a slide made of it
// gives exactly one unit.
constexpr char kTextShape[] =
    "<p:sp><p:nvSpPr><p:cNvPr id='2' name='T'/><p:cNvSpPr txBox='1'/><p:nvPr/></p:nvSpPr><p:spPr>"
    "<a:xfrm><a:off x='0' y='0'/><a:ext cx='952500' cy='952500'/></a:xfrm></p:spPr>"
    "<p:txBody><a:bodyPr/><a:p><a:r><a:t>Hello</a:t></a:r></a:p></p:txBody></p:sp>";
// One pixel square. It refers to rId7, so a deck that uses it has to give that id a target in
// slide_images.
constexpr char kPicture[] =
    "<p:pic><p:nvPicPr><p:cNvPr id='4' name='P'/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
    "<a:blip r:embed='rId7'/></p:blipFill><p:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='9525' cy='9525'/>"
    "</a:xfrm></p:spPr></p:pic>";

// Members are destroyed in reverse order, so the processor goes before the folder its file was
// opened from. Keep the folder first.
struct OPENED_DECK {
    testing::TempDir folder;
    std::unique_ptr<CPptxFormatProcessor> processor;
};

// The pair lives on the heap so that it can be returned without moving the folder. A fatal
// assertion cannot be used in a function that returns a value, so the callers assert on the
// processor themselves before they use it.
std::unique_ptr<OPENED_DECK> open_deck(const TEST_DECK& deck) {
    auto opened = std::make_unique<OPENED_DECK>();
    std::string error;
    opened->processor = testing::open_pptx(opened->folder, testing::make_test_deck(deck), error);
    EXPECT_TRUE(opened->processor) << error;
    return opened;
}

TEST(PptxPreviewPage, HeadCarriesThePolicyStyleSheetAndScript) {
    TEST_DECK deck;
    deck.slide_shapes = kTextShape;
    const auto opened = open_deck(deck);
    ASSERT_TRUE(opened->processor);
    const std::string page = opened->processor->get_preview_html(0);
    // The policy lets inline styles apply, which the style block and the style attributes of the
    // page need, but no inline script, so the page's script has to come as a file.
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html><head><meta charset='utf-8'>"
                                 "<meta http-equiv='Content-Security-Policy' content=\"default-src client:; "
                                 "script-src client: 'unsafe-eval'; style-src client: 'unsafe-inline'\">"
                                 "<link rel='stylesheet' href='pptx.css'>\n<style>\n"))
        << page;
    const std::size_t style_end = page.find("</style>\n");
    // The closing style tag and its line break are 9 characters, so this pins the script tag
    // directly behind them. Without a style block the sum would wrap round to 8 and the comparison
    // would fail.
    EXPECT_EQ(page.find("<script src='pptx.js'></script></head>\n<body>\n<div class='pptx-wrapper'>\n"), style_end + 9);
    EXPECT_TRUE(page.ends_with("</div>\n</body>"));
    EXPECT_NE(page.find("<section class='pptx' style='width:1280.00px; height:720.00px;'>\n"), std::string::npos);
}

TEST(PptxPreviewPage, BackgroundOfTheSlideItsLayoutOrItsMaster) {
    struct Case {
        const char* name;
        std::string slide, layout, master;
        const char* expected;  // the background block; empty: none
    };
    // Above 1000 the index counts in the theme's background fills, so 1001 is the first of them,
    // and the colour inside the reference, accent2, stands in for the fill's placeholder colour.
    // In the second case both levels have a fill, and the slide's blue has to win over the
    // master's green.
    const Case cases[] = {
        {"the master's fill when the slide has none", "", "",
         "<p:bgPr><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill></p:bgPr>", "background: #00FF00;"},
        {"the slide's own", "<p:bgPr><a:solidFill><a:srgbClr val='0000FF'/></a:solidFill></p:bgPr>", "",
         "<p:bgPr><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill></p:bgPr>", "background: #0000FF;"},
        {"a reference above 1000 takes the theme's background list",
         "<p:bgRef idx='1001'><a:schemeClr val='accent2'/></p:bgRef>", "", "", "background: #ED7D31;"},
        {"a reference of 3 gives none", "<p:bgRef idx='3'><a:schemeClr val='accent2'/></p:bgRef>", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck;
        deck.slide_shapes = kTextShape;
        deck.slide_background = c.slide;
        deck.layout_background = c.layout;
        deck.master_background = c.master;
        const auto opened = open_deck(deck);
        ASSERT_TRUE(opened->processor);
        const std::string page = opened->processor->get_preview_html(0);
        // The quote is left open: the fill follows the size inside the same style attribute. The
        // fragment alone is therefore enough to show that no background was drawn.
        const std::string block = "<div style='position:absolute;width:1280.00px; height:720.00px;";
        // Compares the first character, since `expected` is a plain pointer and comparing it with
        // "" would compare addresses.
        if (*c.expected == '\0') {
            EXPECT_EQ(page.find(block), std::string::npos) << page;
        } else {
            EXPECT_NE(page.find(block + c.expected + "'></div>\n"), std::string::npos) << page;
        }
    }
}

TEST(PptxPreviewPage, RunsOfSlidesAndNotesCarryTheirUnitIds) {
    TEST_DECK deck;
    deck.master_shapes = "<p:sp><p:nvSpPr><p:cNvPr id='3' name='M'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
                         "<a:xfrm><a:off x='0' y='0'/><a:ext cx='9525' cy='9525'/></a:xfrm><a:prstGeom prst='rect'/>"
                         "<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></p:spPr>"
                         "<p:txBody><a:bodyPr/><a:p><a:r><a:t>Master text</a:t></a:r></a:p></p:txBody></p:sp>";
    deck.slide_shapes = kTextShape;
    deck.notes_shapes = "<p:sp><p:nvSpPr><p:cNvPr id='3' name='Notes'/><p:cNvSpPr/><p:nvPr><p:ph type='body' idx='1'/>"
                        "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>Say it.</a:t></a:r></a:p>"
                        "</p:txBody></p:sp>";
    const auto opened = open_deck(deck);
    ASSERT_TRUE(opened->processor);
    const CPptxFormatProcessor& processor = *opened->processor;
    const std::string page = opened->processor->get_preview_html(0);
    EXPECT_NE(page.find("<section class='pptx_notes' style='width:1280.00px;'>\n<div class='notes'>"), std::string::npos)
        << page;
    // The master's shape is drawn on the slide without its text.
    EXPECT_NE(page.find("<svg class='drawing ' _id='3' _name='M'"), std::string::npos) << page;
    EXPECT_EQ(page.find("Master text"), std::string::npos);
    // One unit from the slide and one from the notes; the master's text makes none.
    ASSERT_EQ(processor.units.size(), 2u);
    for (int unit = 0; unit < 2; ++unit) {
        const std::string range = processor.get_unit_element_id(unit);
        // A range has the form a~a:15, or a:15~a:20 when it starts inside a run. Cutting at the
        // first of the two signs leaves the name of the first run, which is the id of its element
        // in the page.
        const std::string id = range.substr(0, range.find_first_of(":~"));
        SCOPED_TRACE(id);
        const std::string attribute = "id='" + id + "'";
        ASSERT_NE(page.find(attribute), std::string::npos) << page;
        // Searches again from one character past the first hit: the id must occur once, or a
        // lookup by id could land on another element.
        EXPECT_EQ(page.find(attribute, page.find(attribute) + 1), std::string::npos);
        EXPECT_EQ(processor.find_unit_at(id, 0), unit);
    }
    // The page's style element holds the classes that the slides used.
    const std::string head = page.substr(0, page.find("</head>"));
    EXPECT_NE(head.find("section ._css_1{ "), std::string::npos) << head;
}

// A shape placed on the slide with one paragraph; `attributes` go on "a:xfrm", `run_properties`
// on the run's "a:rPr", `placeholder` into "p:nvPr".
std::string placed_text(int id, std::string_view text, std::string_view attributes = {},
                        std::string_view run_properties = {}, std::string_view placeholder = {}) {
    // The text is pasted in unescaped, so it must already be valid XML. Shapes all get the same
    // box, which does not matter to tests that look only for texts.
    return "<p:sp><p:nvSpPr><p:cNvPr id='" + std::to_string(id) + "' name='T'/><p:cNvSpPr txBox='1'/><p:nvPr>" +
           std::string(placeholder) + "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm " + std::string(attributes) +
           "><a:off x='0' y='0'/><a:ext cx='952500' cy='952500'/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r>"
           "<a:rPr " + std::string(run_properties) + "/><a:t>" + std::string(text) + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

TEST(PptxPreviewPage, NumbersThatDoNotConvertCostNoSlide) {
    // The model refuses an idx or id that is no number on a shape directly in a slide's tree; in a
    // group such a shape is only passed over.
    const std::string odd = testing::group_shape(placed_text(20, "Odd", "", "", "<p:ph idx='-'/>") +
                                                 "<p:sp><p:nvSpPr><p:cNvPr id='x' name='X'/><p:cNvSpPr/><p:nvPr/>"
                                                 "</p:nvSpPr><p:spPr/></p:sp>") +
                            placed_text(21, "Turned", "rot='x'") + placed_text(22, "Sized", "", "sz='initial'");
    const testing::TempDir folder;
    std::string error;
    // All the odd values sit on the second slide between two plain ones, so a slide lost to a
    // failed conversion would show up both as a missing text and in the count of sections. The bad
    // rot and sz are on shapes outside the group, whose ids are proper numbers.
    const auto processor = testing::open_pptx(
        folder, testing::make_pptx({{placed_text(10, "One"), ""}, {odd, ""}, {placed_text(30, "Three"), ""}}), error);
    ASSERT_TRUE(processor) << error;
    const std::string page = processor->get_preview_html(0);
    for (const char* text : {"One", "Odd", "Turned", "Sized", "Three"})
        EXPECT_NE(page.find(std::string(">") + text + "</span>"), std::string::npos) << text << "\n" << page;
    std::size_t sections = 0;
    // The quote after pptx keeps sections of class pptx_notes out of the count.
    for (std::size_t at = page.find("<section class='pptx' "); at != std::string::npos;
         at = page.find("<section class='pptx' ", at + 1))
        ++sections;
    EXPECT_EQ(sections, 3u);
}

TEST(PptxPreviewStorage, ServesThePageItsFilesAndPictures) {
    // Has to come before the storage is asked for pptx.css and pptx.js, which the deck does not
    // contain.
    ASSERT_TRUE(load_preview_resource_archive());
    const std::string emf = testing::read_file_bytes(testing::test_data_dir() / "preview" / "picture.emf");
    const std::string wmf = testing::read_file_bytes(testing::test_data_dir() / "preview" / "picture.wmf");
    // An empty sample would otherwise look like a picture that failed to convert.
    ASSERT_FALSE(emf.empty());
    ASSERT_FALSE(wmf.empty());
    TEST_DECK deck;
    deck.slide_shapes = std::string(kTextShape) + kPicture;
    deck.slide_images = {{"rId7", "../media/image1.png"}};
    deck.extra_parts = {{"ppt/media/image1.png", "\x89PNG-bytes"}, {"ppt/media/picture.emf", emf},
                        {"ppt/media/picture.wmf", wmf}, {"ppt/media/broken.emf", "not a metafile"}};
    const auto opened = open_deck(deck);
    ASSERT_TRUE(opened->processor);
    CPreviewFileSystem& storage = *opened->processor->preview_storage;
    // Each row has the name asked for, the expected type and how the content begins; a null type
    // means that nothing is served. PNG bytes pass through unchanged, while an EMF comes back as
    // PNG and a WMF as SVG. A metafile that cannot be converted is refused instead of being handed
    // out raw. Names must be those of parts, so the relative target from the slide's relationships
    // is not found.
    const testing::SERVED_FILE cases[] = {
        {"index.html", "text/html", "<!doctype html>\n"},
        {"pptx.css", "text/css", "/*"},
        {"pptx.js", "application/javascript", "//"},
        {"ppt/media/image1.png", "image/png", "\x89PNG-bytes"},
        {"ppt/media/picture.emf", "image/png", "\x89PNG\r\n"},
        {"ppt/media/picture.wmf", "image/svg+xml", "<svg width='"},
        {"ppt/media/broken.emf", nullptr, ""},
        {"ppt/media/none.png", nullptr, ""},
        {"../media/image1.png", nullptr, ""},
        {"docx.css", nullptr, ""},
    };
    testing::expect_storage_serves(storage, cases);
    // The page names the picture by the part that the storage serves.
    std::vector<std::uint8_t> page;
    storage.read_file(page, "index.html", 0);
    // The source is the resolved part name, neither rId7 nor the relative target, and matches a
    // name served in the table above.
    EXPECT_NE(std::string(page.begin(), page.end()).find("<img src='ppt/media/image1.png'"), std::string::npos);
}

}  // namespace
}  // namespace qelt

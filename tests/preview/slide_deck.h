#pragma once
// One-slide presentations made in the preview tests: a theme, a master, a layout and a slide
// whose XML the test writes, zipped and opened through the PowerPoint model, so that colours,
// fills and lines resolve through the same links as in a real deck.

#include "office/powerpoint/pptx_presentation.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt::testing {

// (relationship id, target as written) of a part's image relationships.
using TEST_IMAGE_LINKS = std::vector<std::pair<std::string, std::string>>;

// A relationship of another kind ("video", "sound"): its id, kind and target.
struct TEST_LINK {
    std::string id;
    std::string kind;
    std::string target;
};

struct TEST_DECK {
    std::string color_scheme = default_color_scheme();  // the children of "a:clrScheme"
    std::string format_scheme = default_format_scheme();  // the children of "a:fmtScheme"
    std::string theme_override;   // the "a:clrScheme" children of a layout's theme override; none when empty
    std::string master_color_map = R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" )"
                                   R"(accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" )"
                                   R"(accent6="accent6" hlink="hlink" folHlink="folHlink"/>)";
    std::string master_after_tree;  // after "p:cSld" and the colour map ("p:txStyles")
    std::string layout_color_map = "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>";
    std::string slide_color_map = "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>";
    std::string master_shapes;  // inside each part's "p:spTree"
    std::string layout_shapes;
    std::string slide_shapes;
    std::string slide_background;  // the content of the slide's "p:bg"; none when empty
    std::string default_text_style;  // the content of the presentation's "p:defaultTextStyle"; none when empty
    TEST_IMAGE_LINKS slide_images;
    TEST_IMAGE_LINKS slide_hyperlinks;  // (id, target) of external "hyperlink" relationships
    TEST_IMAGE_LINKS layout_images;
    TEST_IMAGE_LINKS master_images;
    TEST_IMAGE_LINKS theme_images;
    std::vector<TEST_LINK> slide_links;
    std::string layout_background;  // the content of the layout's "p:bg"; none when empty
    std::string master_background;  // the content of the master's "p:bg"; none when empty
    std::string notes_shapes;       // inside a notes slide's "p:spTree"; no notes slide when empty
    std::string table_styles;  // the children of the presentation's "a:tblStyleLst"; no part when empty
    std::vector<std::pair<std::string, std::string>> extra_parts;  // (part name, bytes), pictures for instance

    // dk1 000000 (system), lt1 FFFFFF (system), dk2 44546A, lt2 E7E6E6, accent1 4472C4 to accent6
    // 70AD47, hlink 0563C1, folHlink 954F72.
    static std::string default_color_scheme();
    // Fill styles, three lines (6350 solid phClr, 12700 dash, 19050 sysDot) and two background
    // fills (solid phClr, solid 123456).
    static std::string default_format_scheme();
};

// The opened deck; its bytes live as long as the model that points into them.
struct TEST_DECK_PACKAGE {
    std::string bytes;
    CPptxPackage package;

    const CPptxSlide& slide() const { return *package.presentation.slides.front(); }
};

// The .pptx bytes of the deck.
std::string make_test_deck(const TEST_DECK& deck);
// The deck opened; the test fails when it has no slide.
std::unique_ptr<TEST_DECK_PACKAGE> open_test_deck(const TEST_DECK& deck);

// A "p:sp" whose "p:ph" has the given attributes (`type="body" idx="1"`, empty for a shape that
// is no placeholder) and whose text body holds the list style's levels and the paragraphs.
std::string placeholder_shape(int id, std::string_view placeholder, std::string_view list_style,
                              std::string_view paragraphs = "<a:p/>");

// A "p:sp" whose "p:txBody" holds "a:bodyPr" and the given text, after the shape style.
std::string text_shape(std::string_view body, std::string_view style = "");

// A shape written by the test ("p:sp", or "a:tc" with an "a:txBody") with its text body read,
// for the text writers.
struct TEST_SHAPE_TEXT {
    std::string xml;
    std::unique_ptr<CXmlDocument> document;
    DML_TEXT_BODY body;
    const XML_NODE* shape = nullptr;
    const XML_NODE* font_reference = nullptr;  // "p:style"/"a:fontRef"
};
std::unique_ptr<TEST_SHAPE_TEXT> parse_shape_text(std::string_view shape_xml);

// Parses an XML snippet (namespace prefixes need no declarations) into a document the test keeps.
std::unique_ptr<CXmlDocument> parse_snippet(std::string& text);

}  // namespace qelt::testing

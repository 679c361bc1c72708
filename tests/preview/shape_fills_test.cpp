/*
 * Checks how DrawingML fill elements become fill objects, and how these write themselves as CSS
 * and as SVG definitions. Snippets of XML are parsed, resolved against a small test deck where
 * colours or pictures need one, and compared with the exact text expected. A null fill means that
 * the element could not be resolved, which is not the same as a fill that exists and writes empty
 * text. Picture fills also depend on a source argument, which selects the part whose relationships
 * are searched. The gradient line geometry is tested separately, from plain numbers.
 */
#include "preview/shape_fills.h"

#include "office/xml_document.h"
#include "preview/slide_deck.h"

#include <gtest/gtest.h>

#include <span>

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::parse_snippet;
using testing::TEST_DECK;
using Source = CSvgGenerator::RelationshipSource;

// One row covers both writers because they need not agree: a solid fill has CSS but no SVG
// definition. When css is "null" the defs field is not looked at.
struct FillCase {
    std::string element;
    std::string css;   // to_css; "null" when no fill is made
    std::string defs;  // to_svg_defs over a 100×50 box with the id "s1_2"
};

// The default source finds relationship ids of the slide itself, as the picture cases further down
// show. Solid, gradient and pattern snippets carry no such id, so their tests leave it alone.
std::unique_ptr<CSvgGenerator::CFillType> fill_of(const CPptxSlidePart& slide, const XML_NODE& element,
                                                  Source source = Source::colour_part) {
    return CSvgGenerator::create_fill(slide, element, nullptr, source, {});
}

void check_fills(const CPptxSlidePart& slide, std::span<const FillCase> cases) {
    CSvgGenerator::CShapeGeneratorContext context;
    context.width = 100;
    context.height = 50;
    // The id becomes part of the names of the definitions, as in linGrd_s1_2, which keeps the
    // gradients of different shapes apart when they share one page.
    context.element_id = "s1_2";
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.element);
        // The copy is declared before the document and is therefore destroyed after it, so nodes
        // that view the text would stay valid.
        std::string xml = c.element;
        const auto document = parse_snippet(xml);
        const auto fill = fill_of(slide, document->root());
        if (c.css == "null") {
            EXPECT_EQ(fill, nullptr);
            // The checks below dereference the fill, so a row that expects none has to stop here.
            continue;
        }
        // A fatal assertion returns from this helper only: the remaining rows are skipped, while
        // the calling test carries on.
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->element_name(), document->root().name);
        EXPECT_EQ(fill->to_css(), c.css);
        EXPECT_EQ(fill->to_svg_defs(context), c.defs);
    }
}

TEST(ShapeFillsTest, WritesSolidAndGradientFills) {
    const auto deck = open_test_deck({});
    const std::string two_stops =
        R"(<a:gsLst><a:gs pos="0"><a:srgbClr val="111111"/></a:gs><a:gs pos="100000"><a:srgbClr val="222222"/></a:gs></a:gsLst>)";
    // Without an angle a gradient runs from left to right, so both ends lie at half the height.
    // Positions are in thousandths of a percent: pos 100000 becomes offset 100%. The SVG offsets
    // are whole percentages here, while the CSS stops carry two decimals.
    const std::string linear_defs = "<linearGradient id='linGrd_s1_2' gradientUnits='userSpaceOnUse' "
                                    "x1='0%' y1='50%' x2='100%' y2='50%'>\n"
                                    "<stop offset='0%' style='stop-color:#111111; stop-opacity:1.00;'/>\n"
                                    "<stop offset='100%' style='stop-color:#222222; stop-opacity:1.00;'/>\n"
                                    "</linearGradient>\n";
    // Top to bottom is 180 degrees in CSS terms, which places the ends at 50%, 0% and 50%, 100%.
    const std::string down_defs = "<linearGradient id='linGrd_s1_2' gradientUnits='userSpaceOnUse' "
                                  "x1='50%' y1='0%' x2='50%' y2='100%'>\n"
                                  "<stop offset='0%' style='stop-color:#111111; stop-opacity:1.00;'/>\n"
                                  "<stop offset='100%' style='stop-color:#222222; stop-opacity:1.00;'/>\n"
                                  "</linearGradient>\n";
    // CSS measures its angle clockwise from straight up, so left to right is 90deg. DrawingML
    // counts clockwise from left to right in 60000ths of a degree, which makes the CSS angle ang /
    // 60000 + 90. An ang of 5400000 gives 90 + 90 = 180deg, and 16200000 gives 270 + 90 = 360,
    // written as 0deg.
    const std::string linear_css = "background: linear-gradient(90deg, #111111 0.00%, #222222 100.00%);";
    // Unreadable parts fall back or drop out instead of failing the whole fill. A bad angle counts
    // as 0, and a bad or missing pos leaves the CSS stop without a percentage. A stop whose colour
    // does not resolve is left out: with one stop remaining there is CSS but no SVG definition,
    // and with none there is no fill. Alpha reaches the SVG stop-opacity, while the CSS colour is
    // written without it. A pattern needs prst, fgClr and bgClr to exist, even though an empty
    // bgClr is enough.
    const FillCase cases[] = {
        {"<a:noFill/>", "", ""},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50000"/></a:srgbClr></a:solidFill>)",
         "background: #FF0000;", ""},
        {R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)", "background: #4472C4;", ""},
        {R"(<a:solidFill><a:schemeClr val="nothing"/></a:solidFill>)", "null", ""},
        {"<a:grpFill/>", "null", ""},
        {("<a:gradFill>" + two_stops + "</a:gradFill>"), linear_css, linear_defs},
        {("<a:gradFill>" + two_stops + R"(<a:lin ang="0"/></a:gradFill>)"), linear_css, linear_defs},
        {("<a:gradFill>" + two_stops + R"(<a:lin ang="5400000"/></a:gradFill>)"),
         "background: linear-gradient(180deg, #111111 0.00%, #222222 100.00%);", down_defs},
        {("<a:gradFill>" + two_stops + R"(<a:lin ang="16200000"/></a:gradFill>)"),
         "background: linear-gradient(0deg, #111111 0.00%, #222222 100.00%);",
         "<linearGradient id='linGrd_s1_2' gradientUnits='userSpaceOnUse' x1='50%' y1='100%' x2='50%' y2='0%'>\n"
         "<stop offset='0%' style='stop-color:#111111; stop-opacity:1.00;'/>\n"
         "<stop offset='100%' style='stop-color:#222222; stop-opacity:1.00;'/>\n"
         "</linearGradient>\n"},
        {("<a:gradFill>" + two_stops + R"(<a:lin ang="x"/></a:gradFill>)"), linear_css, linear_defs},
        // A radial gradient in CSS is still a linear one in SVG; its angle is not read.
        {("<a:gradFill>" + two_stops + R"(<a:path path="circle"/><a:lin ang="5400000"/></a:gradFill>)"),
         "background: radial-gradient(#111111 0.00%, #222222 100.00%);", linear_defs},
        {("<a:gradFill>" + two_stops + R"(<a:path path="rect"/></a:gradFill>)"), linear_css, linear_defs},
        {R"(<a:gradFill><a:gsLst><a:gs><a:srgbClr val="111111"/></a:gs><a:gs pos="x"><a:srgbClr val="222222"/></a:gs></a:gsLst></a:gradFill>)",
         "background: linear-gradient(90deg, #111111, #222222);", linear_defs},
        {R"(<a:gradFill><a:gsLst><a:gs pos="50000"><a:srgbClr val="111111"/></a:gs><a:gs pos="0"><a:schemeClr val="none"/></a:gs></a:gsLst></a:gradFill>)",
         "background: linear-gradient(90deg, #111111 50.00%);", ""},
        {R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="none"/></a:gs></a:gsLst></a:gradFill>)", "null", ""},
        {R"(<a:gradFill><a:lin ang="0"/></a:gradFill>)", "null", ""},
        {R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="111111"><a:alpha val="25%"/></a:srgbClr></a:gs>)"
         R"(<a:gs pos="50000"><a:srgbClr val="222222"/></a:gs><a:gs pos="100000"><a:srgbClr val="333333"/></a:gs>)"
         R"(</a:gsLst></a:gradFill>)",
         "background: linear-gradient(90deg, #111111 0.00%, #222222 50.00%, #333333 100.00%);",
         "<linearGradient id='linGrd_s1_2' gradientUnits='userSpaceOnUse' x1='0%' y1='50%' x2='100%' y2='50%'>\n"
         "<stop offset='0%' style='stop-color:#111111; stop-opacity:0.25;'/>\n"
         "<stop offset='50%' style='stop-color:#222222; stop-opacity:1.00;'/>\n"
         "<stop offset='100%' style='stop-color:#333333; stop-opacity:1.00;'/>\n"
         "</linearGradient>\n"},
        {R"(<a:pattFill prst="pct5"><a:fgClr><a:srgbClr val="111111"/></a:fgClr><a:bgClr/></a:pattFill>)", "", ""},
        {R"(<a:pattFill prst="pct5"><a:fgClr><a:srgbClr val="111111"/></a:fgClr></a:pattFill>)", "null", ""},
        {R"(<a:pattFill><a:fgClr/><a:bgClr/></a:pattFill>)", "null", ""},
    };
    check_fills(deck->slide(), cases);
}

TEST(ShapeFillsTest, ReadsPatternColours) {
    const auto deck = open_test_deck({});
    // The background names a scheme colour that does not resolve. In a solid fill that would mean
    // no fill, but a pattern is still made and keeps an empty string for that colour.
    std::string xml =
        R"(<a:pattFill prst="pct5"><a:fgClr><a:schemeClr val="accent2"/></a:fgClr><a:bgClr><a:schemeClr val="none"/></a:bgClr></a:pattFill>)";
    const auto document = parse_snippet(xml);
    const auto fill = fill_of(deck->slide(), document->root());
    // The cast confirms the concrete type and gives access to its fields. The pointer does not own
    // the object, so it is valid only as long as fill is.
    const auto* pattern = dynamic_cast<const CSvgGenerator::CPattFill*>(fill.get());
    ASSERT_NE(pattern, nullptr);
    // The stored colour has no leading "#", unlike the colours in the CSS text.
    EXPECT_EQ(pattern->foreground, "ED7D31");
    EXPECT_EQ(pattern->background, "");
    EXPECT_EQ(pattern->preset, "pct5");
}

TEST(ShapeFillsTest, ReadsTheAlphaOfAnRgbColourOnly) {
    struct Case {
        const char* element;
        std::optional<float> alpha;
    };
    // Both notations become a fraction: 50000 of 100000 and "50%" each give 0.5, which a float
    // holds exactly, so comparing for equality is sound. An alpha under schemeClr is not read. A
    // missing or unreadable val gives no value instead of 0 or 1, so the caller can tell an
    // unspecified alpha from a real one.
    const Case cases[] = {
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50000"/></a:srgbClr></a:solidFill>)", 0.5f},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50%"/></a:srgbClr></a:solidFill>)", 0.5f},
        {R"(<a:solidFill><a:schemeClr val="accent1"><a:alpha val="50000"/></a:schemeClr></a:solidFill>)", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha/></a:srgbClr></a:solidFill>)", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="half"/></a:srgbClr></a:solidFill>)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::string xml = c.element;
        const auto document = parse_snippet(xml);
        EXPECT_EQ(read_solid_fill_alpha(document->root()), c.alpha);
    }
}

TEST(ShapeFillsTest, FindsTheFirstFillThatResolves) {
    const auto deck = open_test_deck({});
    // Children are tried in document order. The transform is not a fill and the first solidFill
    // has an unknown colour, so both are passed over and 00FF00 is taken. The noFill after it is
    // not reached; had it won, the CSS would be empty. The order attribute of the parent leaves no
    // trace in the CSS of a solid fill.
    std::string xml = R"(<p:spPr order="3"><a:xfrm/><a:solidFill><a:schemeClr val="nothing"/></a:solidFill>)"
                      R"(<a:solidFill><a:srgbClr val="00FF00"/></a:solidFill><a:noFill/></p:spPr>)";
    const auto document = parse_snippet(xml);
    const auto fill = find_fill(deck->slide(), document->root(), Source::colour_part);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->to_css(), "background: #00FF00;");
    std::string empty = "<p:spPr><a:xfrm/></p:spPr>";
    const auto empty_document = parse_snippet(empty);
    // With no fill among the children the result is null, so callers must test it before use.
    EXPECT_EQ(find_fill(deck->slide(), empty_document->root(), Source::colour_part), nullptr);
}

// Picture sources are package part names inside a quoted CSS string, whatever the target holds.
TEST(ShapeFillsTest, WritesPictureFillsWithTheirPartNames) {
    TEST_DECK parts;
    // Targets are relative to the folder of the part that refers to them, so "../media/image1.png"
    // becomes "ppt/media/image1.png". The entities in the second target decode to a double and a
    // single quote, which then have to be escaped again for CSS and for SVG.
    parts.slide_images = {{"rId5", "../media/image1.png"}, {"rId6", "../media/a&quot;b&apos;c).png"}};
    parts.layout_images = {{"rId7", "../media/layout.png"}};
    parts.master_images = {{"rId8", "../media/master.png"}};
    parts.theme_images = {{"rId9", "../media/theme.png"}};
    const auto deck = open_test_deck(parts);
    CSvgGenerator::CShapeGeneratorContext context;
    // Only the id is set. The pattern uses objectBoundingBox units, in which a width and height of
    // 1 cover the whole shape, so the expected text has no box size in it.
    context.element_id = "s1_2";
    struct Case {
        const char* element;
        Source source;
        std::string css;
        std::string defs;
    };
    // In CSS the quotes become the hex escapes \22 and \27, and the space after them is needed to
    // end the escape: without it, "\22b" would be read as one longer code, because b is a hex
    // digit. The SVG attribute uses entities instead. An amt of 40000 gives an opacity of 0.40 in
    // both outputs, and an unreadable amt gives none. An id is looked up only in the chosen
    // source, with no fallback: rId7 works for the layout but gives no fill for the slide.
    const Case cases[] = {
        {R"(<a:blipFill><a:blip r:embed="rId5"/></a:blipFill>)", Source::colour_part,
         R"(background: url("ppt/media/image1.png");)",
         "<pattern id='imgPtrn_s1_2' patternContentUnits='objectBoundingBox' width='1' height='1'>"
         "<image xlink:href='ppt/media/image1.png' preserveAspectRatio='none' width='1' height='1'></image></pattern>"},
        {R"(<a:blipFill><a:blip r:embed="rId6"/></a:blipFill>)", Source::colour_part,
         R"(background: url("ppt/media/a\22 b\27 c).png");)",
         "<pattern id='imgPtrn_s1_2' patternContentUnits='objectBoundingBox' width='1' height='1'>"
         "<image xlink:href='ppt/media/a&quot;b&apos;c).png' preserveAspectRatio='none' width='1' height='1'>"
         "</image></pattern>"},
        {R"(<a:blipFill><a:blip r:embed="rId5"><a:alphaModFix amt="40000"/></a:blip><a:stretch><a:fillRect/></a:stretch></a:blipFill>)",
         Source::colour_part,
         R"(background: url("ppt/media/image1.png");background-repeat: no-repeat;background-position: center;opacity:0.40;)",
         "<pattern id='imgPtrn_s1_2' patternContentUnits='objectBoundingBox' width='1' height='1'>"
         "<image xlink:href='ppt/media/image1.png' preserveAspectRatio='none' width='1' height='1' opacity='0.40'>"
         "</image></pattern>"},
        {R"(<a:blipFill><a:blip r:embed="rId5"><a:alphaModFix amt="most"/></a:blip><a:stretch/></a:blipFill>)",
         Source::colour_part,
         R"(background: url("ppt/media/image1.png");background-repeat: no-repeat;background-position: center;)"
         "background-size: 100% 100%;",
         ""},
        {R"(<a:blipFill><a:blip r:embed="rId5"/><a:tile/></a:blipFill>)", Source::colour_part,
         R"(background: url("ppt/media/image1.png");)", ""},
        {R"(<a:blipFill><a:blip r:embed="rId5"/><a:tile sx="100000"/></a:blipFill>)", Source::colour_part,
         R"(background: url("ppt/media/image1.png");background-repeat: round;)", ""},
        {R"(<a:blipFill><a:blip r:embed="rId7"/></a:blipFill>)", Source::layout,
         R"(background: url("ppt/media/layout.png");)", ""},
        {R"(<a:blipFill><a:blip r:embed="rId8"/></a:blipFill>)", Source::master,
         R"(background: url("ppt/media/master.png");)", ""},
        {R"(<a:blipFill><a:blip r:embed="rId9"/></a:blipFill>)", Source::theme,
         R"(background: url("ppt/media/theme.png");)", ""},
        {R"(<a:blipFill><a:blip r:embed="rId7"/></a:blipFill>)", Source::colour_part, "null", ""},
        {R"(<a:blipFill><a:blip r:embed="rId5"/></a:blipFill>)", Source::layout, "null", ""},
        {R"(<a:blipFill><a:blip/></a:blipFill>)", Source::colour_part, "null", ""},
        {R"(<a:blipFill/>)", Source::colour_part, "null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::string xml = c.element;
        const auto document = parse_snippet(xml);
        const auto fill = fill_of(deck->slide(), document->root(), c.source);
        if (c.css == "null") {
            EXPECT_EQ(fill, nullptr);
            continue;
        }
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->to_css(), c.css);
        // Unlike in FillCase, empty defs here mean that the SVG text is not compared, not that it
        // is expected to be empty.
        if (!c.defs.empty()) {
            EXPECT_EQ(fill->to_svg_defs(context), c.defs);
        }
    }
}

TEST(ShapeFillsTest, WritesThePictureParentsOrderAsAnInteger) {
    TEST_DECK parts;
    parts.slide_images = {{"rId5", "../media/image1.png"}};
    const auto deck = open_test_deck(parts);
    // The order is read as a leading integer and written back as a number, so the rest of the
    // attribute does not reach the style text: "-2px" gives -2 and "1;color:red" gives 1. With no
    // leading number, as in "top", the z-index is left out altogether.
    const std::pair<const char*, std::string> cases[] = {
        {R"(<p:bgPr order="5"><a:blipFill><a:blip r:embed="rId5"/></a:blipFill></p:bgPr>)",
         R"(background: url("ppt/media/image1.png"); z-index: 5;)"},
        {R"(<p:bgPr order="-2px"><a:blipFill><a:blip r:embed="rId5"/></a:blipFill></p:bgPr>)",
         R"(background: url("ppt/media/image1.png"); z-index: -2;)"},
        {R"(<p:bgPr order="1;color:red"><a:blipFill><a:blip r:embed="rId5"/></a:blipFill></p:bgPr>)",
         R"(background: url("ppt/media/image1.png"); z-index: 1;)"},
        {R"(<p:bgPr order="top"><a:blipFill><a:blip r:embed="rId5"/></a:blipFill></p:bgPr>)",
         R"(background: url("ppt/media/image1.png");)"},
    };
    for (const auto& [element, css] : cases) {
        SCOPED_TRACE(element);
        std::string xml = element;
        const auto document = parse_snippet(xml);
        // The order stands on the parent element, so the search starts there and not at the
        // blipFill itself.
        const auto fill = find_fill(deck->slide(), document->root(), Source::colour_part);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->to_css(), css);
    }
}

TEST(ShapeFillsTest, ReadsBackgroundReferencesFromTheMastersTheme) {
    const auto deck = open_test_deck({});
    // Indexes above 1000 count the background fills of the theme from one, so 1001 is the first
    // and 1002 the second. The first takes its colour from the reference, which is why the row
    // without a colour gives no fill; the lumMod inside that colour does not change the result.
    // The second gives 123456 although the reference names accent1. The values 3, 1000 and 1003,
    // an unreadable idx and a missing one all give no fill.
    const std::pair<const char*, std::string> cases[] = {
        {R"(<p:bgRef idx="1001"><a:schemeClr val="accent1"><a:lumMod val="50000"/></a:schemeClr></p:bgRef>)",
         "background: #4472C4;"},
        {R"(<p:bgRef idx="1002"><a:schemeClr val="accent1"/></p:bgRef>)", "background: #123456;"},
        {R"(<p:bgRef idx="1001"/>)", "null"},
        {R"(<p:bgRef idx="1003"><a:schemeClr val="accent1"/></p:bgRef>)", "null"},
        {R"(<p:bgRef idx="3"><a:schemeClr val="accent1"/></p:bgRef>)", "null"},
        {R"(<p:bgRef idx="1000"><a:schemeClr val="accent1"/></p:bgRef>)", "null"},
        {R"(<p:bgRef idx="-"><a:schemeClr val="accent1"/></p:bgRef>)", "null"},
        {R"(<p:bgRef><a:schemeClr val="accent1"/></p:bgRef>)", "null"},
    };
    for (const auto& [element, css] : cases) {
        SCOPED_TRACE(element);
        std::string xml = element;
        const auto document = parse_snippet(xml);
        const auto fill = create_background_ref_fill(deck->slide(), document->root());
        if (css == "null") {
            EXPECT_EQ(fill, nullptr);
            continue;
        }
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->to_css(), css);
    }
}

// The four numbers are x1, y1, x2 and y2 as percentages of the box, for an angle measured as in
// CSS: 0 points up and 90 points right. Angles outside one turn wrap round, so 450 equals 90 and
// -90 equals 270.
TEST(ShapeFillsTest, PlacesTheGradientLineThroughTheBoxCentre) {
    struct Case {
        int angle, width, height;
        std::array<int, 4> expected;
    };
    // The line through the centre has the CSS length |width × sin| + |height × cos|. At 45 degrees
    // in a box of 200 by 100 that is about 212, so each end lies 75 across and 75 up or down from
    // the centre at 100, 50. The start is 25, 125, or 12.5% and 125%; the end is 175, -25, or
    // 87.5% and -25%. Fractions are cut off, which leaves 12 and 87.
    const Case cases[] = {
        {0, 100, 50, {50, 100, 50, 0}},     {90, 100, 50, {0, 50, 100, 50}},  {180, 100, 50, {50, 0, 50, 100}},
        {270, 100, 50, {100, 50, 0, 50}},   {450, 100, 50, {0, 50, 100, 50}}, {-90, 100, 50, {100, 50, 0, 50}},
        {45, 100, 100, {0, 100, 100, 0}},   {135, 100, 100, {0, 0, 100, 100}},
        // Towards a corner of a wide box the ends leave it, and are written as they are.
        {45, 200, 100, {12, 125, 87, -25}}, {225, 200, 100, {87, -25, 12, 125}},
        // A box without width or height has no place on that side.
        {45, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The label holds only the angle, so the rows at 45 degrees have to be told apart by their
        // expected values.
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(gradient_line_percentages(c.angle, c.width, c.height), c.expected);
    }
}

}  // namespace
}  // namespace qelt

/*
 * Checks how CLineStyle reads a line's colour, width, border style and dash pattern from slide
 * XML, and how it writes them as a CSS border. The reading tables pair a snippet with the kind of
 * element it is, since shapes, text runs and bare line elements keep their line in different
 * places. What a shape's own line leaves out can come from the theme line that its style refers to
 * by number. In these tables read returns true exactly when a width was found.
 */
#include "office/xml_document.h"
#include "preview/slide_deck.h"
#include "preview/svg_generator.h"

#include <gtest/gtest.h>

#include <span>

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::parse_snippet;

// The node is a complete element, and the kind tells read where in it the line is to be found.
struct LineCase {
    std::string node;
    LineSourceKind kind;
    CLineStyle expected;
    bool result;
};

// Without a style argument there is no "p:style" element at all, so nothing can be taken from the
// theme.
std::string shape_with(std::string_view line, std::string_view style = {}) {
    std::string xml = "<p:sp><p:spPr><a:prstGeom prst=\"rect\"/>" + std::string(line) + "</p:spPr>";
    if (!style.empty()) xml += "<p:style>" + std::string(style) + "</p:style>";
    return xml + "</p:sp>";
}

void check_lines(std::span<const LineCase> cases) {
    // One deck serves all rows: reading takes the slide only as the source of theme and colours.
    // The default deck has a theme with the lines and accent colours that the rows with a
    // "a:lnRef" expect.
    const auto deck = open_test_deck({});
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.node);
        std::string xml = c.node;
        const auto document = parse_snippet(xml);
        // The old values show that read overwrites all four fields, also when it returns false: a
        // field it left alone would still say "stale".
        CLineStyle line{"stale", "stale", "stale", "stale"};
        EXPECT_EQ(line.read(deck->slide(), document->root(), c.kind), c.result);
        EXPECT_EQ(line.color, c.expected.color);
        EXPECT_EQ(line.width, c.expected.width);
        EXPECT_EQ(line.border_style, c.expected.border_style);
        EXPECT_EQ(line.dash_array, c.expected.dash_array);
    }
}

TEST(LineStyleTest, RoundsWidthsOfATenthOfAPointAndMore) {
    const auto shape = LineSourceKind::shape_properties;
    // Widths count 12700 to a point, and the number of points is used as the number of pixels.
    // Halves go to the even neighbour: 19050 is 1.5 and gives 2, 31750 is 2.5 and also gives 2,
    // 44450 is 3.5 and gives 4. From 1270, a tenth of a point, the result is at least 1px; 1269
    // counts as no width.
    const LineCase cases[] = {
        {shape_with(R"(<a:ln w="12700"/>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="9525"/>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="1270"/>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="1269"/>)"), shape, {"", "", "", ""}, false},
        {shape_with(R"(<a:ln w="19050"/>)"), shape, {"", "2px", "", ""}, true},
        {shape_with(R"(<a:ln w="31750"/>)"), shape, {"", "2px", "", ""}, true},
        {shape_with(R"(<a:ln w="44450"/>)"), shape, {"", "4px", "", ""}, true},
        {shape_with(R"(<a:ln w="-12700"/>)"), shape, {"", "", "", ""}, false},
        {shape_with(R"(<a:ln/>)"), shape, {"", "", "", ""}, false},
        {shape_with(""), shape, {"", "", "", ""}, false},
        // A width that is no number is absent: the theme's line gives its own.
        {shape_with(R"(<a:ln w="thin"/>)"), shape, {"", "", "", ""}, false},
        {shape_with(R"(<a:ln w="thin"/>)", R"(<a:lnRef idx="1"/>)"), shape, {"", "1px", "solid", "0"}, true},
    };
    check_lines(cases);
}

TEST(LineStyleTest, ReadsDashesFromTheTableAndCompoundLines) {
    const auto shape = LineSourceKind::shape_properties;
    // A dash name must match the table exactly, so "wavy" and "SysDot" leave style and pattern
    // empty but keep the width. A double line shows only when there is a dash element without a
    // value: with no dash element "dbl" is passed over, and with a named dash the dash wins.
    const LineCase cases[] = {
        {shape_with(R"(<a:ln w="12700"><a:prstDash val="sysDot"/></a:ln>)"), shape, {"", "1px", "dotted", "2, 5"}, true},
        {shape_with(R"(<a:ln w="12700"><a:prstDash val="lgDashDotDot"/></a:ln>)"), shape,
         {"", "1px", "dashed", "10, 5, 1, 5, 1, 5"}, true},
        {shape_with(R"(<a:ln w="12700"><a:prstDash val="solid"/></a:ln>)"), shape, {"", "1px", "solid", "0"}, true},
        {shape_with(R"(<a:ln w="12700"><a:prstDash val="wavy"/></a:ln>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="12700"><a:prstDash val="SysDot"/></a:ln>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="12700" cmpd="dbl"/>)"), shape, {"", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="12700" cmpd="dbl"><a:prstDash/></a:ln>)"), shape, {"", "1px", "double", "0"}, true},
        {shape_with(R"(<a:ln w="12700" cmpd="dbl"><a:prstDash val="dash"/></a:ln>)"), shape,
         {"", "1px", "dashed", "5"}, true},
        {shape_with(R"(<a:ln w="12700"><a:prstDash/></a:ln>)"), shape, {"", "1px", "", ""}, true},
    };
    check_lines(cases);
}

TEST(LineStyleTest, TakesTheColourFromTheLinesFillOrTheThemeReference) {
    const auto shape = LineSourceKind::shape_properties;
    const std::string accent2_ref = R"(<a:lnRef idx="2"><a:schemeClr val="accent2"/></a:lnRef>)";
    // A gradient gives the colour of its last stop here and a pattern its foreground colour. The
    // number in "a:lnRef" counts the theme's lines from 1, so 0, 4 and "x" find none: the
    // reference's colour is still read, but without a width the result is false. A colour value
    // that is not plain hexadecimal is dropped while the width stays. For shapes and runs
    // "a:noFill" clears everything, but a bare line element keeps its width and gets the colour
    // "none", so that a table border can be hidden explicitly.
    const LineCase cases[] = {
        {shape_with(R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)"), shape,
         {"#FF0000", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="12700"><a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="111111"/></a:gs>)"
                    R"(<a:gs pos="100000"><a:srgbClr val="222222"/></a:gs></a:gsLst></a:gradFill></a:ln>)"),
         shape, {"#222222", "1px", "", ""}, true},
        {shape_with(R"(<a:ln w="12700"><a:pattFill prst="pct5"><a:fgClr><a:srgbClr val="333333"/></a:fgClr>)"
                    R"(<a:bgClr><a:srgbClr val="444444"/></a:bgClr></a:pattFill></a:ln>)"),
         shape, {"#333333", "1px", "", ""}, true},
        // The line's "a:noFill" hides it whatever the style says.
        {shape_with(R"(<a:ln w="12700"><a:noFill/></a:ln>)", accent2_ref), shape, {"", "", "", ""}, false},
        // No line of its own: width, dash and fill from the theme's second line, whose phClr has no
        // placeholder, so the reference's colour is used.
        {shape_with("", accent2_ref), shape, {"#ED7D31", "1px", "dashed", "5"}, true},
        {shape_with("", R"(<a:lnRef idx="3"><a:srgbClr val="00FF00"/></a:lnRef>)"), shape,
         {"#00FF00", "2px", "dotted", "2, 5"}, true},
        {shape_with(R"(<a:ln w="25400"><a:prstDash val="dot"/></a:ln>)", accent2_ref), shape,
         {"#ED7D31", "2px", "dotted", "1, 5"}, true},
        {shape_with("", R"(<a:lnRef idx="0"><a:schemeClr val="accent2"/></a:lnRef>)"), shape,
         {"#ED7D31", "", "", ""}, false},
        {shape_with("", R"(<a:lnRef idx="4"><a:schemeClr val="accent2"/></a:lnRef>)"), shape,
         {"#ED7D31", "", "", ""}, false},
        {shape_with("", R"(<a:lnRef idx="x"><a:schemeClr val="accent2"/></a:lnRef>)"), shape,
         {"#ED7D31", "", "", ""}, false},
        {shape_with(R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="FF0000' x='"/></a:solidFill></a:ln>)"), shape,
         {"", "1px", "", ""}, true},
        {R"(<a:r><a:rPr><a:ln w="12700"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:ln></a:rPr></a:r>)",
         LineSourceKind::run_properties, {"#0000FF", "1px", "", ""}, true},
        {R"(<a:r><a:rPr><a:ln w="12700"><a:noFill/></a:ln></a:rPr></a:r>)", LineSourceKind::run_properties,
         {"", "", "", ""}, false},
        {R"(<a:lnB w="12700"><a:noFill/></a:lnB>)", LineSourceKind::line_element, {"none", "1px", "", ""}, true},
        {R"(<a:lnB w="12700" cmpd="dbl"><a:prstDash/><a:solidFill><a:srgbClr val="010203"/></a:solidFill></a:lnB>)",
         LineSourceKind::line_element, {"#010203", "1px", "double", "0"}, true},
    };
    check_lines(cases);
}

TEST(LineStyleTest, WritesOneCssBorderDeclaration) {
    // The prefix is the property name and may be empty, which leaves only the colon and what
    // follows it.
    struct Case {
        std::string_view prefix;
        bool suffix;
        CLineStyle line;
        std::string expected;
    };
    // Width, style and colour are written in that order, and empty ones are left out together with
    // their space. The suffix puts "solid" after the colour. The colour "none" replaces the whole
    // value with "hidden", whatever width or suffix is given. The dash pattern never appears.
    const Case cases[] = {
        {"border", false, {"#FF0000", "2px", "dashed", "5"}, "border: 2px dashed #FF0000;"},
        {"", true, {"#000000", "1px", "", ""}, ": 1px #000000 solid;"},
        {"", true, {"#000000", "1px", "dashed", "5"}, ": 1px dashed #000000 solid;"},
        {"border-left", true, {"none", "1px", "", ""}, "border-left: hidden;"},
        {"border", false, {"", "", "", ""}, "border:;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.line.to_css_border(c.prefix, c.suffix), c.expected);
    }
}

}  // namespace
}  // namespace qelt

/*
 * Checks the SVG path text that CSvgGenerator::custom_geometry_to_path writes for hand-written
 * shape geometry. The small builders assemble the XML of path lists and arcs, path_of wraps and
 * parses it and runs the conversion for a box of a given size, and check_paths compares the result
 * with a table. The tables fix the text exactly, including the space before each M, L and C of a
 * point command and its absence before an arc's M or a z.
 */
#include "preview/custom_geometry.h"

#include "office/xml_document.h"
#include "preview/slide_deck.h"
#include "preview/svg_generator.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace qelt {
namespace {

using testing::parse_snippet;

// One table row. The name only labels a failure, and the box is 100 by 100 unless a row says
// otherwise.
struct GeometryCase {
    std::string name;
    std::string geometry;  // the children of "a:custGeom"
    int width = 100;
    int height = 100;
    std::string expected;
};

// The XML text stays in a local until the conversion has returned, so the document never outlasts
// the text it was parsed from. The root handed over is the "a:custGeom" element itself.
std::string path_of(const std::string& children, int width, int height) {
    std::string xml = "<a:custGeom>" + children + "</a:custGeom>";
    const auto document = parse_snippet(xml);
    return CSvgGenerator::custom_geometry_to_path(document->root(), width, height);
}

// The attributes go into the tag verbatim, quotes included, so a row can leave out w or h or give
// them values that are no numbers.
std::string one_path(std::string_view attributes, std::string_view commands) {
    return "<a:pathLst><a:path " + std::string(attributes) + ">" + std::string(commands) + "</a:path></a:pathLst>";
}

// Radii and angles are passed as text so that rows can hold values no number type would carry,
// such as "nan", "1e999" or a guide's name. Angles count 60000 to a degree: 5400000 is 90 degrees.
std::string arc(std::string_view wr, std::string_view hr, std::string_view start, std::string_view sweep) {
    return "<a:arcTo wR=\"" + std::string(wr) + "\" hR=\"" + std::string(hr) + "\" stAng=\"" + std::string(start) +
           "\" swAng=\"" + std::string(sweep) + "\"/>";
}

void check_paths(std::span<const GeometryCase> cases) {
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_of(c.geometry, c.width, c.height), c.expected);
    }
}

TEST(CustomGeometryTest, ScalesAndWritesPoints) {
    // A coordinate is multiplied by box size over path size and cut toward zero: x = 1 with w =
    // 100 in a box of 50 gives 0.5, written 0, and -3.9 becomes -3. The order of the arithmetic
    // shows in the second row: 3 * 7 / 3 would be exactly 7, while 1 / 3 * 7 * 3 falls just below
    // and is cut to 6. With w = 0 the factor is infinite, so x ends at the largest 32-bit value.
    const GeometryCase cases[] = {
        {"scaled to the box",
         one_path(R"(w="100" h="200")",
                  R"(<a:moveTo><a:pt x="100" y="200"/></a:moveTo><a:moveTo><a:pt x="1" y="1"/></a:moveTo>)"),
         50, 50, " M50,50 M0,0"},
        {"the reciprocal first", one_path(R"(w="3" h="3")", R"(<a:moveTo><a:pt x="3" y="3"/></a:moveTo>)"), 7, 7,
         " M6,6"},
        {"unscaled without w or h", one_path(R"(w="100")", R"(<a:moveTo><a:pt x="30" y="40"/></a:moveTo>)"), 50, 50,
         " M30,40"},
        {"unscaled when w is no number", one_path(R"(w="wide" h="100")", R"(<a:lnTo><a:pt x="30" y="40"/></a:lnTo>)"),
         50, 50, " L30,40"},
        {"negative coordinates", one_path("", R"(<a:lnTo><a:pt x="-3.9" y="-0.5"/></a:lnTo>)"), 100, 100, " L-3,0"},
        {"a guide that is not defined is 0", one_path("", R"(<a:moveTo><a:pt x="wd2" y="5"/></a:moveTo>)"), 100, 100,
         " M0,5"},
        {"guides by name, defined in any order",
         R"(<a:gdLst><a:gd name="q" fmla="*/ half 1 2"/><a:gd name="half" fmla="*/ 100 1 2"/></a:gdLst>)" +
             one_path("", R"(<a:moveTo><a:pt x="half" y="q"/></a:moveTo>)"),
         100, 100, " M50,25"},
        {"recursive guides are 0, the path goes on",
         R"(<a:gdLst><a:gd name="a" fmla="val b"/><a:gd name="b" fmla="val a"/><a:gd fmla="val 1"/></a:gdLst>)" +
             one_path("", R"(<a:moveTo><a:pt x="a" y="9"/></a:moveTo><a:lnTo><a:pt x="8" y="b"/></a:lnTo>)"),
         100, 100, " M0,9 L8,0"},
        {"a point without y is skipped",
         one_path("", R"(<a:moveTo><a:pt x="1"/></a:moveTo><a:lnTo><a:pt x="2" y="2"/></a:lnTo>)"), 100, 100,
         " L2,2"},
        {"a close is written bare", one_path("", R"(<a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="10" y="0"/></a:lnTo><a:close/>)"),
         100, 100, " M0,0 L10,0z"},
        {"quadratic points do not appear",
         one_path("", R"(<a:moveTo><a:pt x="1" y="1"/></a:moveTo><a:quadBezTo><a:pt x="2" y="2"/><a:pt x="3" y="3"/></a:quadBezTo>)"),
         100, 100, " M1,1"},
        {"only the first path is drawn",
         "<a:pathLst><a:path><a:moveTo><a:pt x=\"1\" y=\"2\"/></a:moveTo></a:path>"
         "<a:path><a:moveTo><a:pt x=\"3\" y=\"4\"/></a:moveTo></a:path></a:pathLst>",
         100, 100, " M1,2"},
        {"no path list", R"(<a:gdLst/>)", 100, 100, ""},
        {"an empty path", one_path("", ""), 100, 100, ""},
        {"not a number: 0", R"(<a:gdLst><a:gd name="n" fmla="sqrt -1"/></a:gdLst>)" +
                                one_path("", R"(<a:moveTo><a:pt x="n" y="1"/></a:moveTo>)"),
         100, 100, " M0,1"},
        {"beyond 32 bits: the nearest limit", one_path(R"(w="0" h="1")", R"(<a:moveTo><a:pt x="5" y="-1e300"/></a:moveTo>)"),
         100, 1, " M2147483647,-2147483648"},
    };
    check_paths(cases);
}

// A curve needs two control points and an end point, so points are written only in complete groups
// of three. The group may be filled by several elements, but a point of another command does not
// complete it.
TEST(CustomGeometryTest, GroupsCubicPointsByThrees) {
    const std::string three = R"(<a:cubicBezTo><a:pt x="1" y="2"/><a:pt x="3" y="4"/><a:pt x="5" y="6"/></a:cubicBezTo>)";
    const GeometryCase cases[] = {
        {"three points", one_path("", three), 100, 100, " C1,2 3,4 5,6"},
        {"two points and a line: only the line",
         one_path("", R"(<a:cubicBezTo><a:pt x="1" y="2"/><a:pt x="3" y="4"/></a:cubicBezTo><a:lnTo><a:pt x="7" y="8"/></a:lnTo>)"),
         100, 100, " L7,8"},
        {"across elements",
         one_path("", R"(<a:cubicBezTo><a:pt x="1" y="2"/><a:pt x="3" y="4"/></a:cubicBezTo><a:cubicBezTo><a:pt x="5" y="6"/></a:cubicBezTo>)"),
         100, 100, " C1,2 3,4 5,6"},
        {"a fourth point without two more is skipped", one_path("", three + R"(<a:cubicBezTo><a:pt x="9" y="9"/></a:cubicBezTo><a:close/>)"),
         100, 100, " C1,2 3,4 5,6z"},
        {"two points at the end", one_path("", R"(<a:cubicBezTo><a:pt x="1" y="2"/><a:pt x="3" y="4"/></a:cubicBezTo>)"),
         100, 100, ""},
    };
    check_paths(cases);
}

// The ellipse touches the left and top edges of the box, so its centre is at the scaled radii:
// radii of 10 put it at 10,10 and an arc from 0 degrees starts at 20,10. The current point plays
// no part, which is why each arc opens with its own M.
TEST(CustomGeometryTest, WritesArcsOnTheInscribedEllipse) {
    // A sweep is written in quarter turns: -16200000 is -270 degrees and gives three A commands
    // with the sweep flag 0. Since y grows downwards, a positive sweep from 180 degrees goes from
    // 0,50 up to 50,0. The sweep 30000 is half a degree and gives no text at all, not even the M.
    const GeometryCase cases[] = {
        {"a quarter turn from 180 degrees", one_path("", arc("50", "50", "10800000", "5400000")), 100, 100,
         "M0 50 A 50 50 0 0 1 50 0"},
        {"backwards in three quarter turns", one_path("", arc("50", "50", "0", "-16200000")), 100, 100,
         "M100 50 A 50 50 0 0 0 50 0 A 50 50 0 0 0 0 50 A 50 50 0 0 0 50 100"},
        {"scaled radii", one_path(R"(w="100" h="100")", arc("50", "50", "0", "5400000")), 200, 100,
         "M200 50 A 100 50 0 0 1 100 100"},
        {"a sweep under one degree writes nothing", one_path("", arc("50", "50", "0", "30000")), 100, 100, ""},
        {"an arc missing an attribute is not drawn",
         one_path("", R"(<a:arcTo wR="50" hR="50" stAng="0"/><a:lnTo><a:pt x="1" y="1"/></a:lnTo>)"), 100, 100, " L1,1"},
        {"after a line the arc starts its own sub-path",
         one_path("", R"(<a:lnTo><a:pt x="1" y="1"/></a:lnTo>)" + arc("10", "10", "0", "5400000")), 100, 100,
         " L1,1M20 10 A 10 10 0 0 1 10 20"},
        // Crafted angles: no number or not finite drops the arc, the sweep stops at one turn and
        // the start at 0…360.
        {"a guide name as an angle", one_path("", arc("50", "50", "adj", "5400000")), 100, 100, ""},
        {"an infinite sweep", one_path("", arc("50", "50", "0", "inf")), 100, 100, ""},
        {"a sweep that is not a number", one_path("", arc("50", "50", "0", "nan")), 100, 100, ""},
        {"a radius beyond doubles", one_path("", arc("1e999", "50", "0", "5400000")), 100, 100, ""},
        {"a huge sweep is one turn", one_path("", arc("50", "50", "0", "1e300")), 100, 100,
         "M100 50 A 50 50 0 0 1 50 100 A 50 50 0 0 1 0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50"},
        {"a huge negative sweep is one turn back", one_path("", arc("50", "50", "0", "-2147483648000")), 100, 100,
         "M100 50 A 50 50 0 0 0 50 0 A 50 50 0 0 0 0 50 A 50 50 0 0 0 50 100 A 50 50 0 0 0 100 50"},
        {"a negative start is 0", one_path("", arc("50", "50", "-5400000", "5400000")), 100, 100,
         "M100 50 A 50 50 0 0 1 50 100"},
        {"a start beyond a turn is 360", one_path("", arc("50", "50", "99999999999", "5400000")), 100, 100,
         "M100 50 A 50 50 0 0 1 50 100"},
    };
    check_paths(cases);
}

// A chain that is too deep costs only its own coordinate, not the path. From g0 there are 1201
// guides to go through, which is too many, so x is 0; from g300 there are 901, which still reaches
// the 7.
TEST(CustomGeometryTest, GivesZeroForGuidesNestedTooDeeply) {
    std::string guides = "<a:gdLst>";
    for (int i = 0; i < 1200; ++i)
        guides += "<a:gd name=\"g" + std::to_string(i) + "\" fmla=\"val g" + std::to_string(i + 1) + "\"/>";
    guides += "<a:gd name=\"g1200\" fmla=\"val 7\"/></a:gdLst>";
    EXPECT_EQ(path_of(guides + one_path("", R"(<a:moveTo><a:pt x="g0" y="g300"/></a:moveTo>)"), 100, 100), " M0,7");
}

}  // namespace
}  // namespace qelt

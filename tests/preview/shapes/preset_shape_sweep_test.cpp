// Every preset name at every awkward size with every awkward adjust list: the shapes must come
// back as small, finite, well-formed SVG, and with their default adjust values inside their box.
// The sanitizer build runs the same cases, so undefined arithmetic shows up here too.

#include "preview/shapes/shape_fixture.h"
#include "preview/shapes/svg_points.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace qelt {
namespace {

struct BOX {
    int width;
    int height;
};

const BOX kBoxes[] = {{0, 0},     {0, 50},    {50, 0},    {1, 1},    {1, 100},
                      {7, 7},     {100, 100}, {200, 100}, {100, 200}, {32767, 32767}};

// Every guide name any shape reads, each with the same formula (or without "fmla" or "name").
std::string guide_list(std::string_view guide_attributes) {
    std::string list = "<a:avLst>";
    for (const char* name : kAdjustGuideNames) {
        list += "<a:gd";
        if (guide_attributes != "no name") list += std::string(" name='") + name + "'";
        if (guide_attributes == "no name") list += " fmla='val 5000'";
        else if (guide_attributes != "no fmla") list += std::string(" fmla='") + std::string(guide_attributes) + "'";
        list += "/>";
    }
    return list + "</a:avLst>";
}

struct ADJUST_SET {
    std::string label;
    std::optional<std::string> list;
};

std::vector<ADJUST_SET> adjust_sets() {
    std::vector<ADJUST_SET> sets = {{"none", std::nullopt}, {"empty", "<a:avLst/>"}};
    for (const char* guide : {"val 0", "val -2147483648", "val 2147483647", "val", "val x", "no fmla", "no name"})
        sets.push_back({guide, guide_list(guide)});
    return sets;
}

std::string draw(const std::string& name, BOX box, const ADJUST_SET& adjust) {
    CShapeFixture fixture(adjust.list);
    CShapeGeneratorContext& context = fixture.context();
    context.width = box.width;
    context.height = box.height;
    // Every attribute writer takes part: a solid fill, a dashed line and both arrowheads.
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", 0.5f);
    context.line = {"#ff0000", "2px", "dashed", "4 2"};
    context.head_end = context.tail_end = &fixture.end_element();
    return generate_preset_shape(context, name);
}

TEST(PresetShapeSweep, EveryNameSizeAndAdjustListGivesSmallFiniteWellFormedText) {
    std::vector<std::string> names = all_preset_names();
    names.push_back("Rect");
    const std::vector<ADJUST_SET> sets = adjust_sets();
    testing::TempDir folder;
    std::string files;
    for (const std::string& name : names) {
        std::string document = "<svg xmlns='http://www.w3.org/2000/svg'>\n";
        for (const BOX& box : kBoxes) {
            for (const ADJUST_SET& adjust : sets) {
                SCOPED_TRACE(name + " " + std::to_string(box.width) + "x" + std::to_string(box.height) + " " +
                             adjust.label);
                std::string text;
                ASSERT_NO_THROW(text = draw(name, box, adjust));
                EXPECT_EQ(text.find("nan"), std::string::npos) << text.substr(0, 2000);
                EXPECT_EQ(text.find("inf"), std::string::npos) << text.substr(0, 2000);
                EXPECT_LT(text.size(), 64u * 1024u);
                document += text + "\n";
            }
        }
        document += "</svg>\n";
        const auto file = folder / (name + ".svg");
        testing::write_file_bytes(file, document);
        files += " '" + file.string() + "'";
    }
    EXPECT_EQ(std::system(("xmllint --noout" + files).c_str()), 0);
}

// How far a figure may leave its box with its default adjust values, as a share of the box's
// longer side, when its own geometry reaches out on purpose (beyond the tenth every shape gets).
const std::map<std::string, double, std::less<>> kOverhangs = {
    // The left bumps of the cloud reach a few pixels past the left edge (-2 at 100 x 100, -3 at 20 x 10).
    {"cloud", 0.05},
    // The document's lower edge has its second control point at 23922/21600 of the height.
    {"flowChartDocument", 0.01},
    // The pie wedge is written upright, a quarter circle of radius h around (h, h), and turned into
    // place by its rotation, which the reader does not apply; in a tall box the radius also
    // reaches past the width.
    {"pieWedge", 1.4},
    // The heart's control points reach 49/48 of the width out from the centre and a third of the
    // height above the top.
    {"heart", 0.45},
    // The waves' control points lie 7/3 of the crest height beyond the edges: 7/24 of the height
    // for the wave, 7/48 for the double wave.
    {"wave", 0.2},
    {"doubleWave", 0.1},
};

// Callout tails go wherever their adjust values put them, so they are not held to the box.
bool has_tail(std::string_view name) {
    return name.starts_with("wedge") || name == "cloudCallout" || name.find("allout1") != std::string_view::npos ||
           name.find("allout2") != std::string_view::npos || name.find("allout3") != std::string_view::npos;
}

TEST(PresetShapeSweep, DefaultFiguresStayInTheirBox) {
    const ADJUST_SET defaults{"none", std::nullopt};
    const BOX boxes[] = {{10, 10}, {20, 10}, {10, 20}, {100, 100}, {200, 100}, {100, 200}, {32767, 32767}};
    for (const std::string& name : all_preset_names()) {
        if (has_tail(name)) continue;
        for (const BOX& box : boxes) {
            SCOPED_TRACE(name + " " + std::to_string(box.width) + "x" + std::to_string(box.height));
            const std::string text = draw(name, box, defaults);
            std::vector<SVG_POINT> points;
            std::string error;
            ASSERT_TRUE(read_svg_points(text, points, error)) << error << ": " << text.substr(0, 2000);
            const auto overhang = kOverhangs.find(name);
            const double margin = std::max(box.width, box.height) *
                                  (0.1 + (overhang == kOverhangs.end() ? 0.0 : overhang->second));
            for (const SVG_POINT& point : points) {
                EXPECT_TRUE(point.x >= -margin && point.x <= box.width + margin && point.y >= -margin &&
                            point.y <= box.height + margin)
                    << "(" << point.x << ", " << point.y << ") in " << text.substr(0, 2000);
            }
        }
    }
}

}  // namespace
}  // namespace qelt

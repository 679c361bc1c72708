/*
 * Turns a row of a test table into SVG text and compares it. A row passes through
 * draw_golden_shape to draw_bare_shape, which wraps the adjust list in a small XML shape, parses
 * it, sets the size and calls the generator. The context points into the fixture's parsed
 * document, so the fixture must outlive each use of its context.
 */
#include "preview/shapes/shape_fixture.h"

#include "preview/shapes/preset_shape_tables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qelt {

// The size is repeated in the header. Dropping a name without lowering both would leave a null
// pointer at the end, which all_preset_names would turn into a std::string.
const char* const kUndrawnPresetNames[17] = {
    "lineInv",         "nonIsoscelesTrapezoid",   "leftCircularArrow", "leftRightCircularArrow", "swooshArrow",
    "corner",          "leftRightRibbon",         "flowChartOfflineStorage", "gear6", "gear9", "funnel",
    "cornerTabs",      "squareTabs",              "plaqueTabs",        "chartX", "chartStar", "chartPlus",
};

const char* const kAdjustGuideNames[11] = {"adj",  "adj1", "adj2", "adj3", "adj4", "adj5",
                                            "adj6", "adj7", "adj8", "hf",   "vf"};

// Nothing is filtered out, so a name present in two of the sources would be returned twice.
std::vector<std::string> all_preset_names() {
    std::vector<std::string> names;
    for (const auto& entry : preset_shape_generators()) names.push_back(entry.first);
    for (const auto& entry : preset_shape_aliases()) names.push_back(entry.first);
    names.insert(names.end(), std::begin(kUndrawnPresetNames), std::end(kUndrawnPresetNames));
    return names;
}

CShapeFixture::CShapeFixture(std::optional<std::string_view> adjust_list) {
    xml_ = "<p:sp><p:spPr>";
    if (adjust_list) {
        xml_ += "<a:prstGeom prst='x'>";
        // Inserted as it stands, so a case can pass odd guides, but unbalanced tags make the parse
        // below fail.
        xml_ += *adjust_list;
        xml_ += "</a:prstGeom>";
    }
    xml_ += "<a:ln><a:headEnd type='arrow'/></a:ln></p:spPr></p:sp>";
    if (!document_.parse(xml_)) throw std::invalid_argument("malformed adjust list in a test: " + xml_);
    context_.shape = &document_.root();
    // The literal text above always holds this path, which is what lets end_element dereference
    // the result.
    end_ = find_xml_path(&document_.root(), {"p:spPr", "a:ln", "a:headEnd"});
    context_.fill = std::make_shared<CSvgGenerator::CPattFill>();
    // Ends up in marker references, as in "url(#markerTriangle_s1)".
    context_.element_id = "s1";
}

std::string draw_bare_shape(std::string_view name, int width, int height, std::optional<std::string_view> adjust_list) {
    CShapeFixture fixture(adjust_list);
    // Sizes go in unchecked, so a case can hand the generator 40000 or -5 and test its limits.
    fixture.context().width = width;
    fixture.context().height = height;
    return generate_preset_shape(fixture.context(), name);
}

std::string draw_golden_shape(const GOLDEN_SHAPE& row) {
    // A string_view must not be built from a null pointer, so null becomes nullopt here.
    return draw_bare_shape(row.name, row.width, row.height,
                           row.adjust_list ? std::optional<std::string_view>(row.adjust_list) : std::nullopt);
}

void expect_golden_shapes(std::span<const GOLDEN_SHAPE> rows) {
    for (const GOLDEN_SHAPE& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.width) + "x" + std::to_string(row.height) + " " +
                     (row.adjust_list ? row.adjust_list : "(no adjust list)"));
        EXPECT_EQ(draw_golden_shape(row), row.expected);
    }
}

void expect_same_shapes(std::span<const SAME_SHAPE> rows) {
    for (const SAME_SHAPE& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + (row.adjust_list ? row.adjust_list : "") + " ~ " +
                     (row.same_as ? row.same_as : ""));
        // The last field is the expected text, which drawing never reads, so null will do.
        const std::string shape = draw_golden_shape({row.name, row.width, row.height, row.adjust_list, nullptr});
        // Without this, two lists that both draw nothing would count as equal.
        EXPECT_FALSE(shape.empty());
        EXPECT_EQ(shape, draw_golden_shape({row.name, row.width, row.height, row.same_as, nullptr}));
    }
}

}  // namespace qelt

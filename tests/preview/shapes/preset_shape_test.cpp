/*
 * Tests the helpers that the shape generators share, each apart from any particular figure. The
 * first group turns line, fill and arrowhead settings into SVG attributes and drops values that
 * could break out of their quotes. The second reads adjust values from a shape's guide list, by
 * position or by name, and reports an unusable one as no value. The last groups format numbers,
 * assemble a path element and convert to integers; there a value that cannot be written is thrown
 * as CUndrawableShape instead of reaching the text.
 */
#include "preview/shapes/preset_shape.h"

#include "office/xml_document.h"
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qelt {
namespace {

// A colour is written only as "none" or as # with six hex digits, so names such as red are
// dropped. Each field is judged by itself: a rejected colour still leaves the width in place. The
// style field never shows up in the text.
TEST(PresetShapeAttributes, StrokeWritesOnlyWhatIsKnownAndWellFormed) {
    struct Case {
        CLineStyle line;
        const char* expected;
    };
    const Case cases[] = {
        {{"#ff0000", "2px", "solid", ""}, " stroke='#ff0000' stroke-width='2px'"},
        {{"#4472C4", "1px", "dashed", "4 3"}, " stroke='#4472C4' stroke-width='1px' stroke-dasharray='4 3'"},
        {{"none", "", "", ""}, " stroke='none'"},
        {{"", "", "", ""}, ""},
        {{"", "3px", "", ""}, " stroke-width='3px'"},
        // A colour that could close the attribute's quote is not written at all.
        {{"#ff0000' onmouseover='x", "2px", "", ""}, " stroke-width='2px'"},
        {{"ff0000", "", "", ""}, ""},
        {{"#ff000", "", "", ""}, ""},
        {{"#gg0000", "", "", ""}, ""},
        {{"red", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(generate_stroke_attributes(c.line), c.expected);
    }
}

// The picture flag is looked at before the gradient flag, and both before the fill object. The
// rule that applies is final: with an unusable id the picture and gradient rows give nothing,
// though a valid solid fill is there to fall back on.
TEST(PresetShapeAttributes, FillFollowsTheFirstRuleThatApplies) {
    using Fill = std::shared_ptr<const CSvgGenerator::CFillType>;
    const Fill solid = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", std::nullopt);
    struct Case {
        Fill fill;
        bool gradient;
        bool picture;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {solid, false, false, "p1_4", " fill='#4472c4'"},
        {std::make_shared<CSvgGenerator::CSolidFill>("4472c4", 0.5f), false, false, "p1_4",
         " fill='#4472c4' fill-opacity='50%'"},
        // The percentage is rounded half to even: 12.5 becomes 12.
        {std::make_shared<CSvgGenerator::CSolidFill>("4472c4", 0.125f), false, false, "p1_4",
         " fill='#4472c4' fill-opacity='12%'"},
        {std::make_shared<CSvgGenerator::CPattFill>(), false, false, "p1_4", ""},
        {std::make_shared<CSvgGenerator::CNoFill>(), false, false, "p1_4", " fill='none'"},
        {nullptr, false, false, "p1_4", " fill='none'"},
        {solid, true, false, "p1_4", " fill='url(#linGrd_p1_4)'"},
        {solid, true, true, "p1-4", " fill='url(#imgPtrn_p1-4)'"},
        // Values that could leave their quotes write nothing.
        {std::make_shared<CSvgGenerator::CSolidFill>("4472c4' x='", std::nullopt), false, false, "p1_4", ""},
        {std::make_shared<CSvgGenerator::CSolidFill>("44", 0.5f), false, false, "p1_4", ""},
        {solid, true, false, "1' onmouseover='alert(1)", ""},
        {solid, false, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new context for each row, so no flag or id carries over. It has no shape element,
        // which the fill attributes do not need.
        CShapeGeneratorContext context;
        context.fill = c.fill;
        context.gradient_fill = c.gradient;
        context.picture_fill = c.picture;
        context.element_id = c.id;
        EXPECT_EQ(generate_fill_attributes(context), c.expected);
    }
}

// The arrow and triangle types get a marker and stealth gets none. What counts is whether a node
// is passed as head or tail, not its element name: end[2] is an a:headEnd and still gives
// marker-end when used as the tail. An unusable id drops both markers.
TEST(PresetShapeAttributes, MarkersOnlyForArrowheadEnds) {
    // Read node by node, as the shape reader takes any tree: the last end gives its type twice,
    // which a whole part may not hold.
    CXmlDocument ends;
    std::size_t position = 0;
    ASSERT_TRUE(read_xml_node(ends.root(),
                              "<a:ln><a:headEnd type='arrow'/><a:tailEnd type='stealth'/><a:headEnd type='triangle'/>"
                              "<a:tailEnd/><a:headEnd type='triangle' type='oval'/></a:ln>",
                              position));
    // These pointers lead into the tree held by ends, so it must stay alive and unchanged while
    // the cases run. By index: arrow, stealth, triangle, no type, and triangle with a second type.
    std::vector<const XML_NODE*> end;
    for (const XML_NODE& child : ends.root().children) end.push_back(&child);
    struct Case {
        const XML_NODE* head;
        const XML_NODE* tail;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {end[0], end[1], "s1", " marker-start='url(#markerTriangle_s1)'"},
        {end[1], end[2], "s1", " marker-end='url(#markerTriangle_s1)' "},
        {end[2], end[0], "s1", " marker-start='url(#markerTriangle_s1)' marker-end='url(#markerTriangle_s1)' "},
        {end[3], nullptr, "s1", ""},
        {nullptr, nullptr, "s1", ""},
        {end[4], nullptr, "s1", " marker-start='url(#markerTriangle_s1)'"},
        {end[0], end[2], "s1)' x='", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CShapeGeneratorContext context;
        context.head_end = c.head;
        context.tail_end = c.tail;
        context.element_id = c.id;
        EXPECT_EQ(generate_marker_attributes(context), c.expected);
    }
}

// The first four characters are skipped without being compared, which is why "xxxx5" gives 5.
// After them come optional blanks and the longest leading integer, so "12abc" gives 12. A number
// beyond int is no value rather than a clamped one: 2147483648 gives nothing, 2147483647 is kept.
TEST(PresetShapeAdjustValues, ReadingAFormula) {
    struct Case {
        const char* formula;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"val 25000", 25000},
        {"val -7", -7},
        {"val   12", 12},
        {"val 12abc", 12},
        {"xxxx5", 5},
        {"val 2147483647", 2147483647},
        {"val -2147483648", std::numeric_limits<int>::min()},
        {"val 2147483648", std::nullopt},
        {"val", std::nullopt},
        {"val ", std::nullopt},
        {"val x", std::nullopt},
        {"", std::nullopt},
        {"*/ w adj 100000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(read_adjust_formula(c.formula), c.expected);
    }
}

// The two lookups differ on purpose in these rows. By position, the first a:gd decides alone, even
// when it has no formula and a later one has. By name, the last matching child with a formula
// decides, so adj1 given as 1 and then 2 reads 1 by position and 2 by name.
TEST(PresetShapeAdjustValues, ByPositionAndByName) {
    struct Case {
        const char* adjust_list;  // null: no a:prstGeom at all
        std::optional<int> first;
        std::optional<int> adj1;
        std::optional<int> adj2;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"<a:avLst/>", std::nullopt, std::nullopt, std::nullopt},
        {"<a:avLst><a:gd name='adj2' fmla='val 7'/></a:avLst>", 7, std::nullopt, 7},
        {"<a:avLst><a:gd name='adj1' fmla='val 1'/><a:gd name='adj1' fmla='val 2'/></a:avLst>", 1, 2, std::nullopt},
        // A later child of the name wins even when its formula is bad: that value takes its default.
        {"<a:avLst><a:gd name='adj1' fmla='val 1'/><a:gd name='adj1' fmla='val x'/></a:avLst>", 1, std::nullopt,
         std::nullopt},
        // A child without "fmla" does not count; neither does the case of a name.
        {"<a:avLst><a:gd name='adj1' fmla='val 3'/><a:gd name='adj1'/><a:gd name='Adj2' fmla='val 4'/></a:avLst>", 3, 3,
         std::nullopt},
        // The position lookup wants an "a:gd"; the name lookup takes any child.
        {"<a:avLst><x:gd name='adj1' fmla='val 5'/><a:gd fmla='val 6'/></a:avLst>", 6, 5, std::nullopt},
        {"<a:avLst><a:gd name='adj1'/><a:gd name='adj2' fmla='val 8'/></a:avLst>", std::nullopt, std::nullopt, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adjust_list ? c.adjust_list : "no a:prstGeom");
        // Null and "" are separate cases: one leaves out a:prstGeom, the other keeps it without a
        // list. Null is turned into nullopt before a string_view is built, because that
        // constructor needs a real string.
        CShapeFixture fixture(c.adjust_list ? std::optional<std::string_view>(c.adjust_list) : std::nullopt);
        EXPECT_EQ(first_adjust_value(fixture.context()), c.first);
        EXPECT_EQ(named_adjust_value(fixture.context(), "adj1"), c.adj1);
        EXPECT_EQ(named_adjust_value(fixture.context(), "adj2"), c.adj2);
    }
    CShapeGeneratorContext without_shape;
    EXPECT_EQ(find_adjust_list(without_shape), nullptr);
    EXPECT_EQ(first_adjust_value(without_shape), std::nullopt);
}

TEST(PresetShapeAdjustValues, FormulaTextsByNameAndRealNumbers) {
    CShapeFixture fixture("<a:avLst><a:gd name='adj3' fmla='val 1.5e2'/><a:gd name='adj3' fmla='val -0.25x'/></a:avLst>");
    EXPECT_EQ(named_adjust_formula(fixture.context(), "adj3"), "val -0.25x");
    EXPECT_EQ(named_adjust_formula(fixture.context(), "adj1"), std::nullopt);
    EXPECT_EQ(read_adjust_formula_real("val -0.25x"), -0.25);
    EXPECT_EQ(read_adjust_formula_real("val 1.5e2"), 150.0);
    // Infinity, nan and a number too large for a double count as no value, so no figure is
    // computed from them.
    for (const char* bad : {"val", "val x", "val inf", "val nan", "val 1e999"}) EXPECT_EQ(read_adjust_formula_real(bad), std::nullopt) << bad;
}

TEST(PresetShapeText, FieldsTakeTheFormOfTheirPlaceholder) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {format_fields("M{}, {} L{}, 0 z", {7, std::int64_t{-3000000000}, 2.5}), "M7, -3000000000 L2.5, 0 z"},
        {format_fields("{:.0f} {:.0f} {:.0f} {:.2f} {:0f} {}", {2.5, 3.5, -0.4, 0.125, 25.0, 50.0}), "2 4 -0 0.12 25.000000 50"},
        {format_fields("no fields", {}), "no fields"},
        {format_fields("{}", {17.0 / 9.0 * 9.0}), "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
    EXPECT_THROW(format_fields("{:.0f}", {std::nan("")}), CUndrawableShape);
    EXPECT_THROW(format_fields("{}", {-double{INFINITY}}), CUndrawableShape);
    EXPECT_EQ(checked_finite(-0.5), -0.5);
    EXPECT_THROW(checked_finite(std::nan("")), CUndrawableShape);
}

// The third argument replaces the closing "/>" instead of preceding it, so a caller that passes
// one has to end the element itself.
TEST(PresetShapeText, PathElementCarriesFillThenStroke) {
    CShapeGeneratorContext context;
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("00ff00", std::nullopt);
    context.line = {"#000000", "2px", "solid", ""};
    EXPECT_EQ(path_element(context, "M0 0 z"), "<path d='M0 0 z'  fill='#00ff00' stroke='#000000' stroke-width='2px'/>");
    EXPECT_EQ(path_element(context, "M0 0 z", " fill-rule='evenodd'/>"),
              "<path d='M0 0 z'  fill='#00ff00' stroke='#000000' stroke-width='2px' fill-rule='evenodd'/>");
}

// Fractions are cut toward zero before the range counts: 2147483647.9 still fits as 2147483647,
// while 2147483648.0 throws. Division cuts the same way, so -7 / 2 is -3 and not -4.
TEST(PresetShapeArithmetic, CheckedConversionsGiveUpOutsideTheIntegers) {
    EXPECT_EQ(checked_int(2.9), 2);
    EXPECT_EQ(checked_int(-2.9), -2);
    EXPECT_EQ(checked_int(2147483647.9), 2147483647);
    EXPECT_EQ(checked_int(-2147483648.9), std::numeric_limits<int>::min());
    EXPECT_EQ(checked_int(std::int64_t{-2147483648}), std::numeric_limits<int>::min());
    EXPECT_EQ(checked_divide(-7, 2), -3);
    for (double bad : {2147483648.0, -2147483649.0, std::nan(""), double{INFINITY}, -double{INFINITY}, 1e300}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(checked_int(bad), CUndrawableShape);
    }
    EXPECT_THROW(checked_int(std::int64_t{2147483648}), CUndrawableShape);
    EXPECT_THROW(checked_divide(5, 0), CUndrawableShape);
    // The quotient would be 2^63, one more than a 64-bit integer holds; in C++ that division is
    // undefined, so it has to be caught before it is carried out.
    EXPECT_THROW(checked_divide(std::numeric_limits<std::int64_t>::min(), -1), CUndrawableShape);
}

}  // namespace
}  // namespace qelt

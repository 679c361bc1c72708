#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(ActionButtonShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"actionButtonBackPrevious", 100, 60, nullptr,
         "<path d='M0, 0 L100, 0 L100, 60 L0, 60 z M28, 30 L72, 8 L72, 52 z'  fill-rule='evenodd'/>"},
        // The icon depends on the shorter side only and stays centred.
        {"actionButtonForwardNext", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M87, 50 L13, 13 L13, 87 z'  fill-rule='evenodd'/>"},
        {"actionButtonForwardNext", 300, 100, nullptr,
         "<path d='M0, 0 L300, 0 L300, 100 L0, 100 z M187, 50 L113, 13 L113, 87 z'  fill-rule='evenodd'/>"},
        // Guides truncate step by step: g13 = 21 and g16 = 3 (not 4), so the chimney top is at 7.
        // The house alone has the default fill rule.
        {"actionButtonHome", 29, 29, nullptr,
         "<path d='M0, 0 L29, 0 L29, 29 L0, 29 z M14, 4 L4, 14 L6, 14 L6, 24 L22, 24 L22, 14 L24, 14 L21, 10 "
         "L21, 5 L18, 5 L18, 7 M13, 19 L15, 19 L15, 24 L13, 24 z' />"},
        // The bar's offsets come from 3 × ss directly: 87/32 and 87/16.
        {"actionButtonBeginning", 29, 29, nullptr,
         "<path d='M0, 0 L29, 0 L29, 29 L0, 29 z M9, 14 L24, 4 L24, 24 z M6, 4 L4, 4 L4, 24 L6, 24 z'  "
         "fill-rule='evenodd'/>"},
        {"actionButtonEnd", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M78, 13 L87, 13 L87, 87 L78, 87 z M69, 50 L13, 13 L13, 87 z'  "
         "fill-rule='evenodd'/>"},
        // The closed dot of the question mark: four quarter arcs and " z".
        {"actionButtonHelp", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M29, 34 L29 34 A 21 21 0 0 1 50 13 A 21 21 0 0 1 71 34"
         "L70 34 A 10 16 0 0 1 60 50L60 50 A 5 8 0 0 0 55 58 L55, 69 L45, 69 L45, 58 L45 58 A 10 16 0 0 1 55 42"
         "L55 42 A 5 8 0 0 0 60 34L60 34 A 10 10 0 0 0 50 24 A 10 10 0 0 0 40 34 z M50, 71 L50 71 A 8 8 0 0 1 58 79 "
         "A 8 8 0 0 1 50 87 A 8 8 0 0 1 42 79 A 8 8 0 0 1 50 71 z'  fill-rule='evenodd'/>"},
        // The dot of the "i" is the same kind of circle without " z".
        {"actionButtonInformation", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M50, 13 L50 13 A 37 37 0 0 1 87 50 A 37 37 0 0 1 50 87 "
         "A 37 37 0 0 1 13 50 A 37 37 0 0 1 50 13 z M50, 15 L50 15 A 7 7 0 0 1 57 22 A 7 7 0 0 1 50 29 "
         "A 7 7 0 0 1 43 22 A 7 7 0 0 1 50 15 M36, 36 L57, 36 L57, 73 L64, 73 L64, 78 L36, 78 L36, 73 L43, 73 "
         "L43, 41 L36, 41 z'  fill-rule='evenodd'/>"},
        {"actionButtonReturn", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M87, 31 L69, 13 L50, 31 L59, 31 L59, 59 L59 59 A 9 9 0 0 1 50 68 "
         "L41, 69 L41 69 A 9 9 0 0 1 32 60 L31, 31 L13, 31 L13, 59 L13 59 A 28 28 0 0 0 41 87 L50, 87 "
         "L50 87 A 28 28 0 0 0 78 59 L78, 31 z'  fill-rule='evenodd'/>"},
        // The page has its own, narrower half width.
        {"actionButtonDocument", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M22, 13 L60, 13 L78, 31 L78, 87 L22, 87 z M60, 13 L60, 31 "
         "L78, 31 z'  fill-rule='evenodd'/>"},
        {"actionButtonSound", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M13, 36 L36, 36 L59, 13 L59, 87 L36, 64 L13, 64 z "
         "M69, 36 L87, 22 M69, 50 L87, 50 M69, 64 L87, 78'  fill-rule='evenodd'/>"},
        {"actionButtonMovie", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M13, 31 L13, 46 L18, 46 L19, 44 L21, 44 L21, 67 L72, 67 "
         "L72, 59 L80, 59 L84, 63 L87, 63 L87, 36 L84, 36 L81, 39 L72, 39 L72, 36 L69, 32 L19, 32 L18, 31 z'  "
         "fill-rule='evenodd'/>"},
        // No adjust values: a list changes nothing.
        {"actionButtonBackPrevious", 100, 60, "<a:avLst><a:gd name='adj' fmla='val 90000'/></a:avLst>",
         "<path d='M0, 0 L100, 0 L100, 60 L0, 60 z M28, 30 L72, 8 L72, 52 z'  fill-rule='evenodd'/>"},
        // Zero width: the button collapses to a line and the icon to a point at the centre.
        {"actionButtonBackPrevious", 0, 60, nullptr,
         "<path d='M0, 0 L0, 0 L0, 60 L0, 60 z M0, 30 L0, 30 L0, 30 z'  fill-rule='evenodd'/>"},
    };
    expect_golden_shapes(rows);
}

TEST(ActionButtonShapes, FillAndStrokeComeBeforeTheFillRuleAndNoArrowheads) {
    CShapeFixture fixture(std::nullopt);
    CShapeGeneratorContext& context = fixture.context();
    context.width = 100;
    context.height = 60;
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", std::nullopt);
    context.line = {"#ff0000", "2px", "solid", ""};
    context.head_end = context.tail_end = &fixture.end_element();
    EXPECT_EQ(generate_preset_shape(context, "actionButtonBackPrevious"),
              "<path d='M0, 0 L100, 0 L100, 60 L0, 60 z M28, 30 L72, 8 L72, 52 z'  fill='#4472c4' stroke='#ff0000' "
              "stroke-width='2px' fill-rule='evenodd'/>");
}

}  // namespace
}  // namespace qelt

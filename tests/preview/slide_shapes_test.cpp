/*
 * Checks how single shapes become SVG drawings and text blocks: placement, transforms, group
 * scales, fills, lines, text styles and shadows. Small helpers write the XML, slide_with puts it
 * into a deck, and render_slide opens the deck and joins the output of the slide's top-level
 * shapes. Most tests run a table of cases through that path and look for a telling fragment of the
 * HTML. The shadow test passes in its own generator to read its state afterwards, and the last
 * test walks the master's tree instead of the slide's.
 */
#include "preview/svg_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "preview/slide_deck.h"

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::TEST_DECK;

// A "p:sp" written by the test: "p:cNvPr" attributes, the "p:ph" attributes (none when empty),
// the content of "p:spPr", and what follows it (style, text body).
std::string shape(std::string_view names, std::string_view placeholder, std::string_view properties,
                  std::string_view rest = {}, std::string_view attributes = {}) {
    // An empty argument writes no "p:ph" at all, so the shape is no placeholder, which differs
    // from a placeholder without attributes.
    const std::string ph = placeholder.empty() ? "" : "<p:ph " + std::string(placeholder) + "/>";
    // The names are a run of attributes with their own quotes, so a case can leave out the id or
    // use double quotes around a name that holds an apostrophe.
    return "<p:sp " + std::string(attributes) + "><p:nvSpPr><p:cNvPr " + std::string(names) + "/><p:cNvSpPr/><p:nvPr>" +
           ph + "</p:nvPr></p:nvSpPr><p:spPr>" + std::string(properties) + "</p:spPr>" + std::string(rest) + "</p:sp>";
}

// Takes EMU, so multiples of 9525 give whole pixels. The attributes carry rotation and flips and
// may be empty.
std::string transform(std::string_view attributes, int x, int y, int cx, int cy) {
    return "<a:xfrm " + std::string(attributes) + "><a:off x='" + std::to_string(x) + "' y='" + std::to_string(y) +
           "'/><a:ext cx='" + std::to_string(cx) + "' cy='" + std::to_string(cy) + "'/></a:xfrm>";
}

// These constants are character arrays, which cannot be added to each other; one operand of each
// concatenation has to be a std::string first.
constexpr char kRed[] = "<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>";
constexpr char kRect[] = "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom>";
constexpr char kText[] = "<p:txBody><a:bodyPr/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:txBody>";

// Passes the tree along with the shape because the render calls also need the tree's node. Shapes
// inside groups are not visited.
template <typename Visit>
void for_each_shape(const CPptxSlidePart& part, Visit visit) {
    for (const PPT_SLIDE_DATA_ITEM& data : part.common.items)
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data))
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                if (const auto* found = std::get_if<DML_SHAPE>(&item)) visit(*tree, *found);
}

// Every shape of the slide's own tree rendered in order by one generator.
std::string render_slide(const TEST_DECK& deck, const GROUP_FRAME_STACK& frames = {},
                         CSvgGenerator* kept = nullptr) {
    // Must outlive the loop below, since the shapes, the tree and the slide are references into
    // it.
    const auto opened = open_test_deck(deck);
    CSvgGenerator own;
    // A caller that passes a generator can read its counter and class pool after the call;
    // otherwise a fresh one is used and discarded.
    CSvgGenerator& generator = kept != nullptr ? *kept : own;
    std::string out;
    for_each_shape(opened->slide(), [&](const PPT_SHAPE_TREE& tree, const DML_SHAPE& found) {
        // The output is appended in tree order, and a shape that gives nothing leaves no trace, so
        // an empty result means that no shape was rendered.
        out += generator.render_shape(opened->slide(), found, tree.node, frames);
    });
    return out;
}

TEST_DECK slide_with(std::string shapes) {
    TEST_DECK deck;
    deck.slide_shapes = std::move(shapes);
    return deck;
}

// The slide shapes have no transform, so the position in the HTML shows which shape lent it. Every
// candidate has an offset of its own to make the source unmistakable.
TEST(SlideShape, PlaceholdersLendTheirPlacement) {
    // The only candidate at 96px, 48px; both the idx and its place on the layout have to match for
    // it to be chosen.
    const std::string layout_idx = shape("id='7' name='L'", "idx='1'", transform("", 914400, 457200, 952500, 476250));
    const std::string layout_title = shape("id='8' name='LT'", "type='title'", transform("", 0, 9525, 9525, 9525));
    // Expected at left 2px and top 3px (19050 and 28575 EMU). The idx candidate on the next line
    // would give 10px for both.
    const std::string master_body = shape("id='2' name='MB'", "type='body'", transform("", 19050, 28575, 9525, 9525));
    const std::string master_idx = shape("id='3' name='MI'", "idx='1'", transform("", 95250, 95250, 9525, 9525));
    struct Case {
        const char* name;
        std::string slide_shape, layout, master, expected_position;
    };
    // The first two cases use the same slide shape with type and idx. With a layout match the idx
    // decides; with an empty layout the master is searched by type, and its idx 1 shape is passed
    // over.
    const Case cases[] = {
        {"the layout shape of the idx", shape("id='5' name='S'", "type='body' idx='1'", kRed + std::string(kRect)),
         layout_idx, master_body + master_idx, "style='top: 48px; left: 96px;width: 100px; height: 50px;"},
        {"the master shape of the type, not of the idx",
         shape("id='5' name='S'", "type='body' idx='1'", kRed + std::string(kRect)), "", master_body + master_idx,
         "style='top: 3px; left: 2px;width: 1px; height: 1px;"},
        {"without idx, the layout shape of the type", shape("id='5' name='S'", "type='title'", kRed + std::string(kRect)),
         layout_title, master_body, "style='top: 1px; left: 0px;width: 1px; height: 1px;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck = slide_with(c.slide_shape);
        deck.layout_shapes = c.layout;
        deck.master_shapes = c.master;
        const std::string html = render_slide(deck);
        EXPECT_NE(html.find(c.expected_position), std::string::npos) << html;
    }
    // Neither idx nor type: nothing is inherited, and a shape without placement gives nothing.
    TEST_DECK deck = slide_with(shape("id='5' name='S'", "", kRed + std::string(kRect)));
    // A layout shape with a placement is available, so the empty output shows that it was not
    // borrowed.
    deck.layout_shapes = layout_idx;
    EXPECT_EQ(render_slide(deck), "");
}

// The opening tag is compared from the start of the output, so the order of attributes and the
// spacing are fixed as well. The transform is written only when there is a rotation or a flip.
TEST(SlideShape, DrawingTransformsAndIdentity) {
    // An odd width shows how the centre is found: half of 101 is written as 50px, a whole number,
    // and half of 50 as 25px.
    const int w101 = 101 * 9525;
    const int h50 = 50 * 9525;
    struct Case {
        const char* name;
        std::string shape;
        std::string expected;  // the drawing's opening tag
    };
    // Each transform moves the centre to the origin and back around the rotation or the scale,
    // where a flip is a scale of -1 on its axis. In the last case "1;color:red" is cut down to 1,
    // and a rot of "x" adds no transform.
    const Case cases[] = {
        {"a plain rectangle", shape("id='5' name='S'", "", transform("", 0, 0, w101, h50) + kRect + kRed),
         "<svg class='drawing ' _id='5' _name='S' style='top: 0px; left: 0px;width: 101px; height: 50px;'>\n"},
        {"rotation turns about the centre",
         shape("id='5' name='S'", "", transform("rot='5400000'", 0, 0, w101, h50) + kRect + kRed),
         "<svg class='drawing ' _id='5' _name='S' style='top: 0px; left: 0px;width: 101px; height: 50px; "
         "transform: translate(50px, 25px) rotate(90deg) translate(-50px, -25px);'>\n"},
        {"a horizontal flip without rotation",
         shape("id='5' name='S'", "", transform("flipH='1'", 0, 0, w101, h50) + kRect + kRed),
         "<svg class='drawing ' _id='5' _name='S' style='top: 0px; left: 0px;width: 101px; height: 50px; "
         "transform: translate(50px, 25px) scale(-1,1) translate(-50px, -25px);'>\n"},
        {"both flips", shape("id='5' name='S'", "", transform("flipH='1' flipV='1'", 0, 0, w101, h50) + kRect + kRed),
         "<svg class='drawing ' _id='5' _name='S' style='top: 0px; left: 0px;width: 101px; height: 50px; "
         "transform: translate(50px, 25px) scale(-1,-1) translate(-50px, -25px);'>\n"},
        {"order and the placeholder texts, apostrophes kept inside their attribute",
         shape("id='5' name=\"a'b\"", "type='body' idx='3'", transform("", 0, 0, w101, h50) + kRect + kRed, "",
               "order='4'"),
         "<svg class='drawing ' _id='5' _idx='3' _type='body' _name='a&apos;b' style='top: 0px; left: 0px;width: 101px; "
         "height: 50px; z-index: 4;'>\n"},
        {"only the number of an order is written; a rotation that is no number is none",
         shape("id='5' name='S'", "", transform("rot='x'", 0, 0, w101, h50) + kRect + kRed, "", "order='1;color:red'"),
         "<svg class='drawing ' _id='5' _name='S' style='top: 0px; left: 0px;width: 101px; height: 50px; z-index: 1;'>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = render_slide(slide_with(c.shape));
        EXPECT_TRUE(html.starts_with(c.expected)) << html;
        // The cases have no text, so the drawing must also be the last thing written.
        EXPECT_TRUE(html.ends_with("</svg>\n")) << html;
    }
}

// One shape has no id attribute, the other an offset without y. Each is otherwise complete, with
// size, geometry and fill, so the missing value alone suppresses it.
TEST(SlideShape, ShapesWithoutANumericIdOrOffsetAreNotPlaced) {
    for (const std::string& text : {shape("name='S'", "", transform("", 0, 0, 9525, 9525) + kRect + kRed),
                                    shape("id='5'", "", "<a:xfrm><a:off x='0'/><a:ext cx='9525' cy='9525'/></a:xfrm>" +
                                                            std::string(kRect) + kRed)}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(render_slide(slide_with(text)), "");
    }
}

// A group scale can be written as a CSS transform beside the scaled size, or go into the geometry
// itself. The cases pin one example of each and the case where nothing is left to scale.
TEST(SlideShape, GroupScalesApplyThroughCssOrThroughTheSize) {
    // The scale is extent over child extent on each axis, so (2, 1, 1, 2) means 2 / 1 = 2 across
    // and 1 / 2 = 0.5 down.
    const auto scaled_group = [](int cx, int cy, int child_cx, int child_cy) {
        ShapeTransform t;
        t.ext_cx = cx;
        t.ext_cy = cy;
        t.child_ext_cx = child_cx;
        t.child_ext_cy = child_cy;
        return make_group_frame(t);
    };
    const std::string square = shape("id='5' name='S'", "", transform("", 0, 0, 952500, 952500) + kRect + kRed);
    struct Case {
        const char* name;
        GROUP_FRAME_STACK frames;
        const char* expected;
    };
    // The square is 100px. Under 2 and 0.5 its height becomes 50px and the transform is written;
    // under 12 the rectangle itself is 1200 wide and no longer 100. The last two frames multiply
    // to 2 * 0.5 = 1 and 0.5 * 2 = 1, so the size stays and no transform follows.
    const Case cases[] = {
        {"2 and 0.5", {scaled_group(2, 1, 1, 2)}, "height: 50px; transform: scale(2.00, 0.50);'>"},
        {"12 on one axis scales the size", {scaled_group(12, 1, 1, 1)}, "<rect x='0' y='0' width='1200' height='100'"},
        {"products of exactly 1", {scaled_group(2, 1, 1, 2), scaled_group(1, 2, 2, 1)}, "height: 100px;'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = render_slide(slide_with(square), c.frames);
        EXPECT_NE(html.find(c.expected), std::string::npos) << html;
    }
}

// A drawing needs a fill or a line that paints something; without one, only text can remain. The
// flag states whether an svg element is expected, and the fragment checks its details.
TEST(SlideShape, FillsAndLinesDecideTheDrawing) {
    const std::string box = transform("", 0, 0, 9525, 9525);
    struct Case {
        const char* name;
        std::string shape;
        bool drawing;
        const char* contains;
    };
    // The arrow case needs a visible line, whose colour the marker repeats. Marker and gradient
    // ids end in the slide and shape, as in s0_5, so that definitions of different shapes do not
    // clash on one page. A line of 12700 EMU is about 1.33px and is written as 1px.
    const Case cases[] = {
        {"no fill and no line: text only",
         shape("id='5' name='S'", "", box + kRect + "<a:noFill/><a:ln><a:noFill/></a:ln>", kText), false,
         "<div class='block v-up content' _id='5' _name='S' style='top: 0px; left: 0px;width: 1px; height: 1px;'>"},
        {"a style fill reference 0 paints nothing",
         shape("id='5' name='S'", "", box + kRect, "<p:style><a:fillRef idx='0'><a:schemeClr val='accent1'/></a:fillRef></p:style>"),
         false, ""},
        {"a style fill reference 1000 paints nothing",
         shape("id='5' name='S'", "", box + kRect, "<p:style><a:fillRef idx='1000'><a:schemeClr val='accent1'/></a:fillRef></p:style>"),
         false, ""},
        {"a style fill reference 2 paints its colour",
         shape("id='5' name='S'", "", box + kRect, "<p:style><a:fillRef idx='2'><a:schemeClr val='accent1'/></a:fillRef></p:style>"),
         true, "fill='#4472C4'"},
        {"a fill reference that is no number paints nothing",
         shape("id='5' name='S'", "", box + kRect, "<p:style><a:fillRef idx='two'><a:schemeClr val='accent1'/></a:fillRef></p:style>"),
         false, ""},
        {"the group's fill", shape("id='5' name='S'", "", box + kRect + "<a:grpFill/>"), false, ""},
        {"the slide background", shape("id='5' name='S'", "", box + kRect, "", "useBgFill='1'"), true, "fill='#00FF00'"},
        {"an arrow head on the line gives a marker",
         shape("id='5' name='S'", "", box + "<a:prstGeom prst='line'/><a:ln w='12700'>" + kRed + "<a:tailEnd type='triangle'/></a:ln>"),
         true,
         "<defs>\n<marker id='markerTriangle_s0_5' viewBox='0 0 10 10' refX='5' refY='5' markerWidth='5' markerHeight='5' "
         "stroke='#FF0000' fill='#FF0000' orient='auto-start-reverse' markerUnits='strokeWidth'><path d='M 0 0 L 10 5 L 0 10 z' "
         "/></marker>\n</defs>\n"},
        {"a custom geometry is one path with the fill's attributes",
         shape("id='5' name='S'", "", box + "<a:custGeom><a:pathLst><a:path w='1' h='1'><a:moveTo><a:pt x='0' y='0'/>"
                                          "</a:moveTo><a:lnTo><a:pt x='1' y='1'/></a:lnTo></a:path></a:pathLst></a:custGeom>" +
                                          kRed + "<a:ln w='12700'>" + kRed + "</a:ln>"),
         true, "' fill='#FF0000' fill-rule='evenodd' stroke='#FF0000' stroke-width='1px'/>\n</svg>\n"},
        {"a gradient names its definition after the slide and the id",
         shape("id='9' name='S'", "", box + kRect + "<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='000000'/></a:gs>"
                                                    "<a:gs pos='100000'><a:srgbClr val='FFFFFF'/></a:gs></a:gsLst><a:lin ang='0'/></a:gradFill>"),
         true, "url(#linGrd_s0_9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck = slide_with(c.shape);
        // Set for each case, but only the shape with useBgFill takes its colour from it; the green
        // appears in no other fill, so it cannot be mistaken.
        deck.slide_background = "<p:bgPr><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill></p:bgPr>";
        const std::string html = render_slide(deck);
        EXPECT_EQ(html.find("<svg") != std::string::npos, c.drawing) << html;
        // An empty fragment is found at position 0 even in empty output, so for those cases the
        // drawing flag is the only real check.
        EXPECT_NE(html.find(c.contains), std::string::npos) << html;
    }
}

// None of these cases is about the svg element: they check the style and class of the text block,
// which carries border and background itself when the shape has no geometry.
TEST(SlideShape, TextBlocks) {
    const std::string box = transform("", 0, 0, 9525, 9525);
    struct Case {
        const char* name;
        std::string shape;
        const char* contains;
    };
    // A text frame rotation of 0 still gives 90deg, because its mere presence adds the quarter
    // turn. The last body has a run and a line break but no characters, which counts as empty.
    const Case cases[] = {
        {"a text box without geometry takes its border and fill as CSS",
         shape("id='5' name='S'", "", box + kRed + "<a:ln w='12700'>" + kRed + "</a:ln>", kText),
         "style='top: 0px; left: 0px;width: 1px; height: 1px;border: 1px #FF0000;background: #FF0000;'>"},
        {"the text frame's rotation turns the text a quarter more",
         shape("id='5' name='S'", "", box + kRect + kRed, "<p:txXfrm rot='0'/>" + std::string(kText)),
         "height: 1px;transform: rotate(90deg);'>"},
        {"the anchor of the body", shape("id='5' name='S'", "", box, "<p:txBody><a:bodyPr anchor='ctr'/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:txBody>"),
         "<div class='block v-mid content'"},
        {"an empty body gives no block", shape("id='5' name='S'", "", box, "<p:txBody><a:bodyPr/><a:p><a:r><a:t></a:t></a:r><a:br/></a:p></p:txBody>"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = render_slide(slide_with(c.shape));
        EXPECT_NE(html.find(c.contains), std::string::npos) << html;
        // An empty fragment marks the case that must give no output at all; the search above would
        // accept anything for it.
        if (*c.contains == '\0') {
            EXPECT_EQ(html, "");
        } else {
            EXPECT_NE(html.find("Hi"), std::string::npos) << html;
        }
    }
}

TEST(SlideShape, KindOfTheShapeChoosesItsTextStyle) {
    // The master's body style gives its paragraphs a bullet; text boxes and connectors take none.
    TEST_DECK deck;
    // The two styles disagree about the bullet on purpose, so its presence in the output tells
    // which of them the shape was given.
    deck.master_after_tree = "<p:txStyles><p:titleStyle/><p:bodyStyle><a:lvl1pPr><a:buChar char='*'/></a:lvl1pPr>"
                             "</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:buNone/></a:lvl1pPr></p:otherStyle></p:txStyles>";
    const std::string box = transform("", 0, 0, 9525, 9525);
    // The shape is written by hand here because shape() offers no way to set attributes on
    // "p:cNvSpPr".
    const auto text_with_box = [&](std::string_view element, std::string_view text_box) {
        return "<" + std::string(element) + "><p:nvSpPr><p:cNvPr id='5' name='S'/><p:cNvSpPr txBox='" +
               std::string(text_box) + "'/><p:nvPr/></p:nvSpPr><p:spPr>" + box + "</p:spPr>" + kText + "</" +
               std::string(element) + ">";
    };
    struct Case {
        const char* name;
        std::string shape;
        bool bullet;
    };
    // The attribute is compared with "1" only. With "true" the shape counts as an ordinary one and
    // takes the body style, bullet included.
    const Case cases[] = {
        {"a text box", text_with_box("p:sp", "1"), false},
        {"\"true\" does not make a text box", text_with_box("p:sp", "true"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the slide's shape changes between the cases; the master's text styles stay in the
        // deck.
        deck.slide_shapes = c.shape;
        const std::string html = render_slide(deck);
        EXPECT_NE(html.find("Hi"), std::string::npos) << html;
        // Looks for the start of the bullet's class name instead of the character, which makes the
        // check independent of how the bullet is drawn.
        EXPECT_EQ(html.find("bullet_") != std::string::npos, c.bullet) << html;
    }
}

// Two shapes with identical shadows still get a class each, numbered in rendering order, so the
// number does not stand for a distinct effect.
TEST(SlideShape, ShadowsMakeNumberedClasses) {
    // Blur 47625 is 5px and distance 95250 is 10px. Direction 0 points along x, so the whole
    // distance goes into the first offset and the second is 0px.
    const std::string shadowed =
        transform("", 0, 0, 9525, 9525) + kRect + kRed +
        "<a:effectLst><a:outerShdw blurRad='47625' dist='95250' dir='0'><a:srgbClr val='0000FF'/></a:outerShdw></a:effectLst>";
    // Declared here and handed to render_slide, because the counter and the class pool are read
    // after the deck has been closed.
    CSvgGenerator generator;
    const std::string html =
        render_slide(slide_with(shape("id='5' name='A'", "", shadowed) + shape("id='6' name='B'", "", shadowed)), {},
                     &generator);
    EXPECT_NE(html.find("<svg class='drawing _svg_css_1_effects' _id='5'"), std::string::npos) << html;
    EXPECT_NE(html.find("<svg class='drawing _svg_css_2_effects' _id='6'"), std::string::npos) << html;
    EXPECT_EQ(generator.effects_counter, 2);
    // The class attribute holds only a name, and the rule behind it waits in the pool; both have
    // to agree for the shadow to show.
    EXPECT_EQ(generator.class_pool.classes().at("_svg_css_1_effects"), "filter: drop-shadow(10px 0px 5px #0000FF);");
}

// Master shapes go through render_master_shape, which takes the master they belong to and also the
// slide they are drawn on.
TEST(SlideShape, MasterAndLayoutShapesAreDrawnOnEachSlideWithTheirFill) {
    TEST_DECK deck;
    // The first shape has a fill and text, the second neither fill nor line, so one call checks
    // both that the text is left out and that an unpainted shape disappears.
    deck.master_shapes = shape("id='3' name='M'", "", transform("", 0, 0, 9525, 9525) + kRect + kRed, kText) +
                         shape("id='4' name='N'", "", transform("", 0, 0, 9525, 9525) + kRect);
    deck.slide_shapes = shape("id='5' name='S'", "", "", kText);
    const auto opened = open_test_deck(deck);
    const CPptxSlide& slide = opened->slide();
    // Reached through the slide's layout, the same link a real deck uses; it stays valid as long
    // as the opened deck does.
    const CPptxSlideMaster& master = *slide.layout->master;
    CSvgGenerator generator;
    std::string html;
    for_each_shape(master, [&](const PPT_SHAPE_TREE& tree, const DML_SHAPE& found) {
        html += generator.render_master_shape(master, slide, found, tree.node, {});
    });
    // A drawing only, named after the slide; the shape without fill gives nothing.
    EXPECT_EQ(html.find("<svg class='drawing ' _id='3' _name='M'"), 0u) << html;
    EXPECT_EQ(html.find("Hi"), std::string::npos) << html;
    EXPECT_EQ(html.find("_id='4'"), std::string::npos) << html;
}

}  // namespace
}  // namespace qelt

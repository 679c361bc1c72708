/*
 * Builds small decks from XML strings, renders their pictures, groups and notes shapes with
 * CSvgGenerator, and compares the HTML with literal text. String helpers write single elements.
 * Render helpers open the deck, walk a part's shape tree to the first picture or group, and return
 * its HTML. What they find is a reference into the opened package, so the package has to stay
 * alive until rendering is done. Input lengths are in EMU and expected ones in pixels, at 9525 EMU
 * each.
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

// The arguments are pasted in as raw XML, so a case can pass a malformed attribute on purpose. An
// empty transform leaves "p:spPr" without a placement, which the inheritance cases depend on.
std::string picture(std::string_view attributes, std::string_view placeholder, std::string_view blip,
                    std::string_view transform, std::string_view media = {}) {
    return "<p:pic " + std::string(attributes) + "><p:nvPicPr><p:cNvPr id='4' name='P'/><p:cNvPicPr/><p:nvPr>" +
           std::string(placeholder) + std::string(media) + "</p:nvPr></p:nvPicPr><p:blipFill>" + std::string(blip) +
           "</p:blipFill><p:spPr>" + std::string(transform) + "</p:spPr></p:pic>";
}

// The blip carries only the relationship id, so a deck using it must register rId7 in the images
// of the part that holds the picture.
constexpr char kBlip[] = "<a:blip r:embed='rId7'/>";
// In pixels: 914400 / 9525 = 96 from the left, 457200 / 9525 = 48 from the top, and 952500 by
// 476250 is 100 by 50. These are the numbers in kImage.
constexpr char kTransform[] = "<a:xfrm><a:off x='914400' y='457200'/><a:ext cx='952500' cy='476250'/></a:xfrm>";
// Compared as a whole string, so the uneven spacing after the semicolons and the line breaks
// count.
constexpr char kImage[] =
    "<div class='block content' style='top: 48px; left: 96px;width: 100px; height: 50px;'>\n"
    "<img src='ppt/media/image1.png' style='width: 100%; height: 100%'/>\n</div>\n";

// Registers two relationships but stores one part: rId7 leads to bytes in the package, rId8 to a
// name that is not there.
TEST_DECK picture_deck(std::string slide_shapes) {
    TEST_DECK deck;
    deck.slide_shapes = std::move(slide_shapes);
    // Targets are relative to the slide, so "../media/image1.png" has to resolve to
    // "ppt/media/image1.png", the name the part is stored under.
    deck.slide_images = {{"rId7", "../media/image1.png"}, {"rId8", "../media/absent.png"}};
    deck.extra_parts = {{"ppt/media/image1.png", "picture bytes"}};
    return deck;
}

// Looks at the direct items of each shape tree; a picture inside a group is not found. The
// returned reference is valid only while the opened deck lives.
const PPT_PICTURE& first_picture(const CPptxSlidePart& part) {
    for (const PPT_SLIDE_DATA_ITEM& data : part.common.items)
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data))
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                if (const auto* found = std::get_if<PPT_PICTURE>(&item)) return *found;
    // A reference cannot be empty, so a part without a picture ends the test by an exception.
    throw std::logic_error("the part has no picture");
}

// The deck is held in a local because both arguments of render_picture point into it. The
// generator is new for each call, so no state passes from one case to the next.
std::string render_slide_picture(const TEST_DECK& deck) {
    const auto opened = open_test_deck(deck);
    CSvgGenerator generator;
    return generator.render_picture(opened->slide(), first_picture(opened->slide()), {});
}

// Rotation is in 60000ths of a degree, so 5400000 becomes 90deg. An order of "3;color:red" has to
// leave z-index 3 and nothing after the number, since the rest would otherwise become CSS of its
// own.
TEST(SlidePicture, PlacesThePackagePartItsRelationshipNames) {
    struct Case {
        const char* name;
        std::string shapes;
        std::string expected;
    };
    // The cases that expect an empty string each lack one thing: the stored part, the embed id,
    // the placement or the size. The two video cases differ only in the link id: rId9 has a
    // relationship and gives an empty block, rId10 has none and the picture stays.
    const Case cases[] = {
        {"the target relative to the slide becomes the part's name", picture("", "", kBlip, kTransform), kImage},
        {"order and rotation follow the size",
         picture("order='3'", "", kBlip,
                 "<a:xfrm rot='5400000'><a:off x='0' y='0'/><a:ext cx='9525' cy='9525'/></a:xfrm>"),
         "<div class='block content' style='top: 0px; left: 0px;width: 1px; height: 1px; z-index: 3;"
         "transform: rotate(90deg);'>\n<img src='ppt/media/image1.png' style='width: 100%; height: 100%'/>\n</div>\n"},
        {"an order or rotation that is no number is left out",
         picture("order='3;color:red'", "", kBlip,
                 "<a:xfrm rot='x'><a:off x='0' y='0'/><a:ext cx='9525' cy='9525'/></a:xfrm>"),
         "<div class='block content' style='top: 0px; left: 0px;width: 1px; height: 1px; z-index: 3;'>\n"
         "<img src='ppt/media/image1.png' style='width: 100%; height: 100%'/>\n</div>\n"},
        {"a relationship whose part the package lacks", picture("", "", "<a:blip r:embed='rId8'/>", kTransform), ""},
        {"a blip without an embedded picture", picture("", "", "<a:blip/>", kTransform), ""},
        {"no placement anywhere", picture("", "", kBlip, ""), ""},
        {"no size", picture("", "", kBlip, "<a:xfrm><a:off x='0' y='0'/></a:xfrm>"), ""},
        {"a video shows an empty block",
         picture("", "", kBlip, kTransform, "<a:videoFile r:link='rId9'/>"),
         "<div class='block content' style='top: 48px; left: 96px;width: 100px; height: 50px;'>\n</div>\n"},
        {"a video link without its relationship keeps the poster",
         picture("", "", kBlip, kTransform, "<a:videoFile r:link='rId10'/>"), kImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck = picture_deck(c.shapes);
        deck.slide_links = {{"rId9", "video", "../media/movie.mp4"}};
        EXPECT_EQ(render_slide_picture(deck), c.expected);
    }
}

// The source is written between apostrophes, so a raw apostrophe in the part name would close the
// attribute early.
TEST(SlidePicture, SourceCannotLeaveItsAttribute) {
    TEST_DECK deck = picture_deck(picture("", "", kBlip, kTransform));
    // Both lists are replaced together: the resolved target has to equal the stored name, or the
    // picture would be dropped like the one behind rId8.
    deck.slide_images = {{"rId7", "../media/a'b.png"}};
    deck.extra_parts = {{"ppt/media/a'b.png", "bytes"}};
    const std::string html = render_slide_picture(deck);
    EXPECT_NE(html.find("<img src='ppt/media/a&apos;b.png'"), std::string::npos) << html;
}

// The picture has no transform of its own. The search goes from its idx to the layout shape with
// that idx, and from there to the master shape with the layout shape's id.
TEST(SlidePicture, SlidePlaceholderTakesThePlacementOfItsLayoutOrMasterShape) {
    // Left open after "p:spPr", so that each case can add a transform or close it empty.
    const std::string layout_shape = "<p:sp><p:nvSpPr><p:cNvPr id='9' name='L'/><p:cNvSpPr/><p:nvPr><p:ph idx='1'/>"
                                     "</p:nvPr></p:nvSpPr><p:spPr>";
    // Shares id 9 with the layout shape and has no "p:ph", so the id is the only thing that can
    // connect them.
    const std::string master_shape = "<p:sp><p:nvSpPr><p:cNvPr id='9' name='M'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                                     "<p:spPr>" + std::string(kTransform) + "</p:spPr></p:sp>";
    const std::string slide_picture = picture("", "<p:ph idx='1'/>", kBlip, "");
    struct Case {
        const char* name;
        std::string layout, master, expected;
    };
    const Case cases[] = {
        {"the layout shape of that idx", layout_shape + kTransform + "</p:spPr></p:sp>", "", kImage},
        {"the master shape of the layout shape's id", layout_shape + "</p:spPr></p:sp>", master_shape, kImage},
        {"neither has one", layout_shape + "</p:spPr></p:sp>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck = picture_deck(slide_picture);
        deck.layout_shapes = c.layout;
        deck.master_shapes = c.master;
        EXPECT_EQ(render_slide_picture(deck), c.expected);
    }
}

// The same idx match that places a slide's picture must not work within the layout itself,
// although a placed shape with idx 1 stands right beside the picture.
TEST(SlidePicture, LayoutPictureInheritsNothing) {
    TEST_DECK deck;
    deck.layout_shapes = "<p:sp><p:nvSpPr><p:cNvPr id='9' name='L'/><p:cNvSpPr/><p:nvPr><p:ph idx='1'/></p:nvPr>"
                         "</p:nvSpPr><p:spPr>" + std::string(kTransform) + "</p:spPr></p:sp>" +
                         picture("", "<p:ph idx='1'/>", kBlip, "");
    // The image resolves from the layout, so the empty result can only come from the missing
    // placement.
    deck.layout_images = {{"rId7", "../media/image1.png"}};
    deck.extra_parts = {{"ppt/media/image1.png", "picture bytes"}};
    const auto opened = open_test_deck(deck);
    const CPptxSlideLayout& layout = *opened->slide().layout;
    CSvgGenerator generator;
    EXPECT_EQ(generator.render_picture(layout, first_picture(layout), {}), "");
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::TEST_DECK;

std::string red_square(std::string_view id, int x, int y, int size) {
    return "<p:sp><p:nvSpPr><p:cNvPr id='" + std::string(id) + "' name='S'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
           "<a:xfrm><a:off x='" + std::to_string(x) + "' y='" + std::to_string(y) + "'/><a:ext cx='" +
           std::to_string(size) + "' cy='" + std::to_string(size) +
           "'/></a:xfrm><a:prstGeom prst='rect'/><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></p:spPr></p:sp>";
}

// The members are raw XML, so the result of one call can be passed to another to nest groups.
std::string group(std::string_view attributes, std::string_view transform, std::string_view members) {
    return "<p:grpSp " + std::string(attributes) + "><p:nvGrpSpPr><p:cNvPr id='20' name='G'/><p:cNvGrpSpPr/><p:nvPr/>"
           "</p:nvGrpSpPr><p:grpSpPr>" + std::string(transform) + "</p:grpSpPr>" + std::string(members) + "</p:grpSp>";
}

constexpr char kHalf[] = "<a:xfrm><a:off x='0' y='0'/><a:ext cx='1905000' cy='952500'/><a:chOff x='0' y='0'/>"
                         "<a:chExt cx='3810000' cy='1905000'/></a:xfrm>";

// Renders the first group that stands directly in the slide's tree, starting with no enclosing
// frames.
std::string render_first_group(const TEST_DECK& deck) {
    const auto opened = open_test_deck(deck);
    for (const PPT_SLIDE_DATA_ITEM& data : opened->slide().common.items)
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data))
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                if (const auto* found = std::get_if<PPT_GROUP_SHAPE>(&item)) {
                    CSvgGenerator generator;
                    GROUP_FRAME_STACK frames;
                    std::string html = generator.render_group(opened->slide(), *found, frames);
                    // The group must take its own frame off again; one left behind would also
                    // scale whatever is rendered next with this stack.
                    EXPECT_TRUE(frames.empty());
                    return html;
                }
    // This records the failure without leaving the function, so an empty string still goes back to
    // the caller.
    ADD_FAILURE() << "no group";
    return {};
}

TEST(SlideGroup, PlacesItsChildrenThroughItsFrame) {
    struct Case {
        const char* name;
        std::string group;
        std::vector<const char*> expected;
    };
    // Nesting two half-scale groups gives 0.5 * 0.5 = 0.25, so a 100px square comes out 25px wide.
    // The rotated group has an offset but no extent, and its style accordingly ends after left,
    // without width or height.
    const Case cases[] = {
        {"a child of a half-scale group", group("", kHalf, red_square("5", 952500, 0, 952500)),
         {"<div class='block group' style='top: 0px;left: 0px;width: 200px;height: 100px;'>\n",
          "style='top: 0px; left: 50px;width: 50px; height: 50px; transform: scale(0.50, 0.50);'>"}},
        {"a group without transform", group("", "", red_square("5", 9525, 9525, 9525)),
         {"<div class='block group'>\n", "style='top: 1px; left: 1px;width: 1px; height: 1px;'>"}},
        {"order and rotation come before the place",
         group("order='2'", "<a:xfrm rot='10800000'><a:off x='9525' y='19050'/></a:xfrm>", ""),
         {"<div class='block group' style='z-index: 2;transform: rotate(180deg); transform-origin: center;top: 2px;"
          "left: 1px;'>\n</div>\n"}},
        {"nested groups multiply their scales", group("", kHalf, group("", kHalf, red_square("5", 0, 0, 952500))),
         {"width: 25px; height: 25px;"}},
        // Numbers the model does not index by may be anything; the rest of the group still shows.
        {"a member whose id or idx is no number",
         group("", "", "<p:sp><p:nvSpPr><p:cNvPr id='x' name='S'/><p:cNvSpPr/><p:nvPr><p:ph idx='-'/></p:nvPr>"
                       "</p:nvSpPr><p:spPr/></p:sp>" + red_square("6", 0, 0, 9525)),
         {"_id='6'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK deck;
        deck.slide_shapes = c.group;
        const std::string html = render_first_group(deck);
        for (const char* expected : c.expected)
            EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
        EXPECT_TRUE(html.ends_with("</div>\n")) << html;
    }
}

// A block belongs to a shape and not to a paragraph: two paragraphs in one body share it, and the
// slide image placeholder, which has no text, adds none.
TEST(SlideNotes, EachShapeWithTextGivesABlock) {
    TEST_DECK deck;
    deck.slide_shapes = red_square("5", 0, 0, 9525);
    deck.notes_shapes =
        "<p:sp><p:nvSpPr><p:cNvPr id='2' name='Image'/><p:cNvSpPr/><p:nvPr><p:ph type='sldImg'/></p:nvPr></p:nvSpPr>"
        "<p:spPr/></p:sp>"
        "<p:sp><p:nvSpPr><p:cNvPr id='3' name='Notes'/><p:cNvSpPr/><p:nvPr><p:ph type='body' idx='1'/></p:nvPr>"
        "</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>One</a:t></a:r></a:p><a:p><a:r><a:t>Two</a:t></a:r>"
        "</a:p></p:txBody></p:sp>";
    const auto opened = open_test_deck(deck);
    const CPptxSlide& notes = *opened->slide().notes;
    CSvgGenerator generator;
    std::string html;
    // The output of the notes shapes is joined, so the checks below see any extra block, whichever
    // shape it came from.
    for (const PPT_SLIDE_DATA_ITEM& data : notes.common.items)
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data))
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                if (const auto* found = std::get_if<DML_SHAPE>(&item)) html += generator.render_notes(notes, *found);
    EXPECT_TRUE(html.starts_with("<div class='notes'>")) << html;
    // The search starts at 1 to step over the block at position 0; a hit would be a second block.
    EXPECT_EQ(html.find("<div class='notes'>", 1), std::string::npos) << html;
    EXPECT_NE(html.find("One"), std::string::npos);
    EXPECT_NE(html.find("Two"), std::string::npos);
}

}  // namespace
}  // namespace qelt

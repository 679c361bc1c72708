/*
 * Checks how paragraph bullets of a slide become HTML and CSS. Most cases are a shape's XML with
 * the exact text expected for it: render_bullets parses the shape, passes its paragraphs in order
 * through one generator and appends the styles gathered in that generator's class pool. One string
 * therefore covers the size, the padding, the inline markup and the style sheet together. The
 * replacement of bullet characters is tested on its own by direct calls, and the inheritance test
 * puts a master text style behind the same path.
 */
#include "preview/bullets.h"

#include "office/xml_document.h"
#include "preview/slide_deck.h"
#include "preview/svg_generator.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::parse_shape_text;
using testing::text_shape;
using testing::TEST_DECK;

// Each paragraph's bullet as "size|padding|html", one generator for the shape, then the page's
// style text.
std::string render_bullets(const CPptxSlidePart& part, std::string_view shape_xml, std::string_view kind = "body") {
    const auto text = parse_shape_text(shape_xml);
    // One generator serves the whole shape, so equal bullets can share a class and numbered
    // paragraphs a counter. A new one for each call lets the numbers start at 1 again in every
    // case.
    CSvgGenerator generator;
    const CSvgGenerator::TEXT_CONTEXT context{part, text->body, text->shape, text->font_reference, nullptr, kind};
    std::string out;
    for (const DML_PARAGRAPH& paragraph : text->body.paragraphs) {
        const CSvgGenerator::BulletResult bullet = generator.render_bullet(context, paragraph);
        out += std::to_string(bullet.size_px) + "|" + std::to_string(bullet.padding_px) + "|" + bullet.html + "\n";
    }
    // The styles come last because the render_bullet calls above are what fills the pool.
    return out + write_class_pool_styles(generator.class_pool);
}

// The properties are a whole a:pPr element, or empty for a paragraph without one, while the run
// properties are bare attributes. The default sz counts hundredths of a point, so 2400 shows up as
// 24 in the expected sizes. The run is red, so #FF0000 in an expected style means that the bullet
// took its colour from the run.
std::string paragraph(std::string_view properties, std::string_view run_properties = R"(sz="2400")") {
    return "<a:p>" + std::string(properties) + "<a:r><a:rPr " + std::string(run_properties) +
           "><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:rPr><a:t>x</a:t></a:r></a:p>";
}

// The expected text has one "size|padding|html" line for each paragraph, followed by the style
// text of the pool, which is empty when no class was needed.
struct BulletCase {
    const char* name;
    std::string shape;
    std::string expected;
};

void check_bullet_cases(const CPptxSlidePart& part, const std::vector<BulletCase>& cases) {
    for (const BulletCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render_bullets(part, c.shape), c.expected);
    }
}

// Some characters are replaced whatever the typeface, even with none given; others only through
// the table of the exact font name. "n" shows the difference: it becomes U+25FC for "Wingdings"
// and stays "n" for "wingdings". Text without a replacement is passed on, with the characters
// special to markup escaped, as "&" to "&amp;". The last row is a lone 0xFF byte, which is not
// valid UTF-8 and comes back as it is.
TEST(BulletsTest, BulletCharacters) {
    struct Case {
        const char* typeface;  // none when null
        const char* character;
        const char* expected;
    } const cases[] = {
        {"Wingdings", "\xC2\xA7", "\xE2\x96\xA0"},      // § → U+25A0 before the font table
        {nullptr, "\xC3\x98", "\xE2\xAE\x9A"},          // Ø → U+2B9A whatever the typeface
        {"Arial", "\xC3\xBC", "\xE2\x9C\x94"},          // ü → U+2714
        {nullptr, "q", "\xE2\x9D\x91"},
        {"Wingdings", "v", "\xE2\x9D\x96"},
        {"Wingdings", "n", "\xE2\x97\xBC"},             // the font's table: U+25FC
        {"Symbol", "\xC2\xB7", "\xE2\x80\xA2"},
        {"Wingdings", "\xC3\xBF", "\xC3\xBF"},          // ÿ: 0xFF is not in the table, unchanged
        {"wingdings", "n", "n"},                        // font names match exactly
        {"Wingdings", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // beyond U+FFFF: unchanged
        {nullptr, "'", "&apos;"},
        {"Arial", "&", "&amp;"},
        {nullptr, "\xE2\x80\xA2x", "\xE2\x80\xA2x"},
        {nullptr, "\xFF", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        // A null typeface has to become an empty optional here, since building a string_view from
        // a null pointer is undefined.
        const auto typeface = c.typeface ? std::optional<std::string_view>(c.typeface) : std::nullopt;
        EXPECT_EQ(bullet_character(typeface, c.character), c.expected);
    }
    // Without a character the font does not matter and the result is empty.
    EXPECT_EQ(bullet_character("Wingdings", std::nullopt), "");
}

// Colours are tried in a fixed order. A buClr that resolves wins. Without a buClr the shape's font
// reference comes before the run, which gives #ED7D31 for accent2. A buClr that does not resolve,
// such as accent9, goes straight to the run's #FF0000 even though a font reference is there.
TEST(BulletsTest, KindsSizesAndPaint) {
    TEST_DECK deck_text;
    // The target is relative to the slide part, so the picture is expected under the package path
    // ppt/media/bullet.png. The id rIdNone used further down is left out on purpose, to reach the
    // triangle.
    deck_text.slide_images = {{"rIdPic", "../media/bullet.png"}};
    const auto deck = open_test_deck(deck_text);
    // The reference &#8226; is U+2022, which the expected styles spell as its UTF-8 bytes E2 80
    // A2.
    const std::string character = R"(<a:buFont typeface="Arial"/><a:buChar char="&#8226;"/>)";
    // buSzPct counts thousandths of a percent, so 75000 of a 24 px run is 18, and buSzPts counts
    // hundredths of a point, so 1400 is 14. The line height is half the size: 12, 9 and 7. Margins
    // are in EMU at 9525 to the pixel: marL 190500 gives 20, and 342900 with an indent of -342900
    // gives 0. In right-to-left text marL becomes the right padding. Bullet styles are ordered by
    // their text, so '- ' of bullet_2 stands before bullet_1.
    check_bullet_cases(
        deck->slide(),
        {
            {"no run, no bullet",
             text_shape(R"(<a:p><a:pPr><a:buChar char="-"/></a:pPr><a:fld><a:t>1</a:t></a:fld><a:br/></a:p>)"),
             "0|0|\n"},
            {"no bullet at all", text_shape(paragraph("")), "24|0|\n"},
            {"a character bullet in the run's colour and size",
             text_shape(paragraph("<a:pPr>" + character + "</a:pPr>")),
             "24|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:24px;color:#FF0000;line-height: 12px;content: '\xE2\x80\xA2 ';}\n"},
            {"size in percent of the run",
             text_shape(paragraph(R"(<a:pPr><a:buSzPct val="75000"/>)" + character + "</a:pPr>")),
             "18|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:18px;color:#FF0000;line-height: 9px;content: '\xE2\x80\xA2 ';}\n"},
            {"size in points", text_shape(paragraph(R"(<a:pPr><a:buSzPts val="1400"/>)" + character + "</a:pPr>")),
             "14|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:14px;color:#FF0000;line-height: 7px;content: '\xE2\x80\xA2 ';}\n"},
            {"a size that is no number",
             text_shape(paragraph(R"(<a:pPr><a:buSzPts val="big"/>)" + character + "</a:pPr>")),
             "24|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:24px;color:#FF0000;line-height: 12px;content: '\xE2\x80\xA2 ';}\n"},
            {"own colour and margins",
             text_shape(paragraph(
                 R"(<a:pPr marL="342900" marR="95250" indent="-342900"><a:buClr><a:srgbClr val="00FF00"/></a:buClr>)" +
                 character + "</a:pPr>")),
             "24|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{padding-left:0px;padding-right:0px;font-size:24px;color:#00FF00;line-height: 12px;"
             "content: '\xE2\x80\xA2 ';}\n"},
            {"right-to-left margins",
             text_shape(paragraph(R"(<a:pPr marL="190500" marR="95250" rtl="1">)" + character + "</a:pPr>")),
             "24|20|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{padding-right:20px;padding-left:10px;font-size:24px;color:#FF0000;line-height: 12px;"
             "content: '\xE2\x80\xA2 ';}\n"},
            {"a colour that does not resolve falls back to the run",
             text_shape(paragraph(R"(<a:pPr><a:buClr><a:schemeClr val="accent9"/></a:buClr>)" + character + "</a:pPr>"),
                        R"(<p:style><a:fontRef idx="minor"><a:schemeClr val="accent2"/></a:fontRef></p:style>)"),
             "24|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:24px;color:#FF0000;line-height: 12px;content: '\xE2\x80\xA2 ';}\n"},
            {"the font reference's colour rather than the run's",
             text_shape(paragraph("<a:pPr>" + character + "</a:pPr>"),
                        R"(<p:style><a:fontRef idx="minor"><a:schemeClr val="accent2"/></a:fontRef></p:style>)"),
             "24|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{font-size:24px;color:#ED7D31;line-height: 12px;content: '\xE2\x80\xA2 ';}\n"},
            {"equal bullets share one class",
             text_shape(paragraph("<a:pPr>" + character + "</a:pPr>") + paragraph("<a:pPr>" + character + "</a:pPr>") +
                        paragraph(R"(<a:pPr><a:buChar char="-"/></a:pPr>)")),
             "24|0|<span class='bullet_1'></span>\n24|0|<span class='bullet_1'></span>\n24|0|<span "
             "class='bullet_2'></span>\n"
             "span.bullet_2:before{font-size:24px;color:#FF0000;line-height: 12px;content: '- ';}\n"
             "span.bullet_1:before{font-size:24px;color:#FF0000;line-height: 12px;content: '\xE2\x80\xA2 ';}\n"},
            {"a picture bullet is the package part",
             text_shape(paragraph(
                 R"(<a:pPr><a:buSzPct val="50000"/><a:buBlip><a:blip r:embed="rIdPic"/></a:buBlip></a:pPr>)")),
             "12|0|<span style='height: 100%;width:12px;'><img src='ppt/media/bullet.png' style='width: 100%;'/>  "
             "</span>\n"},
            {"a picture without its relationship is a triangle",
             text_shape(paragraph(R"(<a:pPr marL="95250"><a:buBlip><a:blip r:embed="rIdNone"/></a:buBlip></a:pPr>)")),
             "24|10|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{height: 100%;padding-left:10px;content: '\xE2\x80\xA3 ';}\n"},
            {"a picture before a number before a character",
             text_shape(paragraph(R"(<a:pPr><a:buAutoNum type="arabicPeriod"/><a:buChar char="-"/></a:pPr>)")),
             "24|0|<span style='height: 100%;color:#FF0000;font-size:24px;white-space: nowrap; direction: ltr;' "
             "data-bulltname = 'arabicPeriod' data-bulltlvl = '1' class='numeric-bullet-style num_style_1'></span>\n"
             ".pptx-wrapper{counter-reset: num_idx_1}\n"
             "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1) '. ';}\n"},
        });
}

// The first numbered paragraph of a shape fixes the counter's start and letter style. With startAt
// 3 the reset value is 2, because the counter is incremented before it is shown: 3 prints as C,
// and the next paragraph as D. That second paragraph is arabicParenR, yet its type only reaches
// the data-bulltname attribute. The level attribute is lvl plus one. A startAt that is no number
// counts from 1, and then the reset is written without a value.
TEST(BulletsTest, NumbersShareOneCounterPerShape) {
    const auto deck = open_test_deck({});
    check_bullet_cases(
        deck->slide(),
        {
            {"C. and D.",
             text_shape(paragraph(R"(<a:pPr><a:buAutoNum type="alphaUcPeriod" startAt="3"/></a:pPr>)") +
                        paragraph(R"(<a:pPr lvl="1" rtl="1"><a:buAutoNum type="arabicParenR"/></a:pPr>)")),
             "24|0|<span style='height: 100%;color:#FF0000;font-size:24px;white-space: nowrap; direction: ltr;' "
             "data-bulltname = 'alphaUcPeriod' data-bulltlvl = '1' class='numeric-bullet-style num_style_1'></span>\n"
             "24|0|<span style='height: 100%;color:#FF0000;font-size:24px;white-space: nowrap; direction: rtl;' "
             "data-bulltname = 'arabicParenR' data-bulltlvl = '2' class='numeric-bullet-style num_style_1'></span>\n"
             ".pptx-wrapper{counter-reset: num_idx_1 2}\n"
             "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1, upper-alpha) '. ';}\n"},
            {"lower-case Roman numbers count in decimals",
             text_shape(paragraph(R"(<a:pPr><a:buAutoNum type="romanLcPeriod" startAt="x"/></a:pPr>)")),
             "24|0|<span style='height: 100%;color:#FF0000;font-size:24px;white-space: nowrap; direction: ltr;' "
             "data-bulltname = 'romanLcPeriod' data-bulltlvl = '1' class='numeric-bullet-style num_style_1'></span>\n"
             ".pptx-wrapper{counter-reset: num_idx_1}\n"
             "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1) '. ';}\n"},
            {"a scheme name cannot leave its attribute",
             text_shape(paragraph(R"(<a:pPr><a:buAutoNum type="a' onclick='x"/></a:pPr>)")),
             "24|0|<span style='height: 100%;color:#FF0000;font-size:24px;white-space: nowrap; direction: ltr;' "
             "data-bulltname = 'a&apos; onclick=&apos;x' data-bulltlvl = '1' class='numeric-bullet-style "
             "num_style_1'></span>\n"
             ".pptx-wrapper{counter-reset: num_idx_1}\n"
             "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1) '. ';}\n"},
        });
}

// A bullet is looked up in the paragraph, then in the shape's list style, then in the master's
// body style for the paragraph's level. A buNone found on the way ends the search and gives
// "0|0|", unlike a paragraph for which no level says anything, which still reports its run size of
// 24.
TEST(BulletsTest, InheritedBullets) {
    TEST_DECK styled;
    // Level 1 sets half size, so a 24 px run gives a 12 px bullet with a line height of 6. Its
    // margin of 228600 EMU and the equal negative indent cancel out to a padding of 0, written on
    // the right because of rtl. The character &#167; is §, which comes out as U+25A0. Level 2
    // switches bullets off.
    styled.master_after_tree =
        R"(<p:txStyles><p:bodyStyle><a:lvl1pPr marL="228600" indent="-228600" rtl="1">)"
        R"(<a:buClr><a:srgbClr val="0000FF"/></a:buClr><a:buSzPct val="50000"/><a:buFont typeface="Wingdings"/>)"
        R"(<a:buChar char="&#167;"/></a:lvl1pPr><a:lvl2pPr><a:buNone/></a:lvl2pPr></p:bodyStyle></p:txStyles>)";
    const auto deck = open_test_deck(styled);
    // It holds nothing but a character for level 1, so the blue and the half size in its case can
    // only come from the master.
    const std::string list_style = R"(<a:lstStyle><a:lvl1pPr><a:buChar char="o"/></a:lvl1pPr></a:lstStyle>)";
    check_bullet_cases(
        deck->slide(),
        {
            {"the master's body level: its margins, font, direction, colour and size", text_shape(paragraph("")),
             "12|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{padding-right:0px;font-size:12px;color:#0000FF;line-height: 6px;content: "
             "'\xE2\x96\xA0 ';}\n"},
            {"the master's level without a bullet", text_shape(paragraph(R"(<a:pPr lvl="1"/>)")), "0|0|\n"},
            // The margins and direction that the list style lacks still come from the master.
            {"the shape's own list style before the master", text_shape(list_style + paragraph("")),
             "12|0|<span class='bullet_1'></span>\n"
             "span.bullet_1:before{padding-right:0px;font-size:12px;color:#0000FF;line-height: 6px;content: 'o ';}\n"},
            {"no bullet in the paragraph hides the list style's",
             text_shape(list_style + paragraph("<a:pPr><a:buNone/></a:pPr>")), "0|0|\n"},
        });
}

}  // namespace
}  // namespace qelt

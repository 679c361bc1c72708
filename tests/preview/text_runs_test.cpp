/*
 * Checks the HTML spans and CSS rules that CSvgGenerator::render_run writes for text runs of a
 * slide shape. The table tests send rows through check_cases to render_first_paragraph, which
 * parses the shape, writes the items of its first paragraph with a fresh generator and appends the
 * styles from that generator's class pool. Strings are compared exactly, so blanks, doubled
 * semicolons and class numbers count. In a normal run the font class enters the pool first and
 * becomes _css_1, the colour class becomes _css_2, and the span names them in the opposite order.
 * The id test drives one generator directly, because it needs several calls on the same pool.
 */
#include "preview/text_runs.h"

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

// Supplies the relationships that the hyperlink test looks up by id. The id rIdNone is absent from
// the list, and the test uses it as the missing relationship.
TEST_DECK linked_deck() {
    TEST_DECK deck;
    // Targets stand here as they would in relationship XML, still escaped. The query string
    // therefore holds an escaped ampersand, and the rIdEncoded target spells its first letter, j,
    // as a character reference. The upper-case mail scheme checks that schemes are matched without
    // regard to case.
    deck.slide_hyperlinks = {{"rIdWeb", "https://example.com/a?b=1&amp;c=2"},
                             {"rIdMail", "MAILTO:someone@example.com"},
                             {"rIdScript", "javascript:alert(1)"},
                             {"rIdEncoded", "&#106;avascript:alert(1)"},
                             {"rIdFile", "file:///etc/passwd"}};
    return deck;
}

// The items of the first paragraph that the text body writer hands to the run writer, written
// by one fresh generator, followed by the page's style text.
std::string render_first_paragraph(const CPptxSlidePart& part, std::string_view shape_xml, std::string_view kind,
                                   const CSvgGenerator::RUN_ID_MAP* run_ids = nullptr) {
    // The parsed text has to stay in this local until the end of the function, because the
    // paragraph and the item addresses passed to render_run point into it.
    const auto text = parse_shape_text(shape_xml);
    // A new generator for each call starts with an empty class pool, so numbering begins again at
    // _css_1 and a row's expected string does not depend on the rows before it.
    CSvgGenerator generator;
    // The map is held by pointer and keyed by item address. With null, the spans are written
    // without an id attribute.
    generator.run_ids = run_ids;
    const CSvgGenerator::TEXT_CONTEXT context{part, text->body, text->shape,
                                              text->font_reference, nullptr, kind};
    // Needs a shape with at least one paragraph, since front() on an empty list is undefined.
    // Later paragraphs are ignored.
    const DML_PARAGRAPH& paragraph = text->body.paragraphs.front();
    std::string html;
    bool any = false;
    for (const DML_PARAGRAPH_ITEM& item : paragraph.items) {
        // The third alternative of the item variant is a named element, and of those only a:br is
        // rendered. The index is tested first because std::get<2> throws when another alternative
        // is held.
        if (item.index() == 2 && std::get<2>(item)->name != "a:br") continue;
        html += generator.render_run(context, paragraph, &item);
        any = true;
    }
    // With no item written, one call with a null item asks for the placeholder of an empty
    // paragraph, a span holding a non-breaking space. The flag is used rather than html.empty(),
    // so an item that renders to nothing would not bring in the placeholder.
    if (!any) html = generator.render_run(context, paragraph, nullptr);
    // The styles are read after the runs are written, because render_run is what fills the pool. A
    // paragraph that uses no class ends with just the newline, as the line break case shows.
    return html + "\n" + write_class_pool_styles(generator.class_pool);
}

// One row of a table. The shape is complete shape XML, the kind is the placeholder type such as
// title or body, or an empty string for none, and expected holds the spans, a newline and then the
// style rules.
struct RunCase {
    const char* name;
    std::string shape;
    const char* kind;
    std::string expected;
};

void check_cases(const CPptxSlidePart& part, const std::vector<RunCase>& cases) {
    for (const RunCase& c : cases) {
        // Puts the row's name into a failure message. EXPECT_EQ does not stop the loop, so one run
        // reports all rows that differ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render_first_paragraph(part, c.shape, c.kind), c.expected);
    }
}

constexpr char kMinorFont[] = "font-family: \"Minor\";";
// Font class of a run that sets nothing itself. The default size is written as 18pt, while a run
// with its own sz gets pixels: sz 1000 becomes 10px.
const std::string kPlainFont = std::string("font-size: 18pt;") + kMinorFont + "text-align:inherit;vertical-align:baseline;";

// An empty paragraph takes only the colour class, so that class is _css_1 here, and the blank
// before the closing quote is where the font class would stand. An end mark with its own size
// changes nothing in the result. In text, a newline becomes a character reference and the blanks
// after it are dropped, so a newline and four blanks between a and b leave just the reference. Two
// equal runs reuse the pool's entries, which is why two spans need only two rules.
TEST(TextRunsTest, TextBreaksAndEmptyParagraphs) {
    const auto deck = open_test_deck({});
    check_cases(deck->slide(), {
        {"a line break ignores its properties", text_shape(R"(<a:p><a:br><a:rPr b="1"/></a:br></a:p>)"), "", "<br>\n"},
        {"an empty paragraph", text_shape("<a:p/>"), "",
         "<span class='text-block _css_1 '>&nbsp;</span>\nsection ._css_1{ direction:ltr;}\n"},
        {"an empty paragraph with only its end mark", text_shape(R"(<a:p><a:endParaRPr sz="900"/></a:p>)"), "",
         "<span class='text-block _css_1 '>&nbsp;</span>\nsection ._css_1{ direction:ltr;}\n"},
        {"markup characters", text_shape("<a:p><a:r><a:t>a &lt; b &amp; c > d</a:t></a:r></a:p>"), "",
         "<span class='text-block _css_2 _css_1'>a &lt; b &amp; c &gt; d</span>\nsection ._css_1{ " + kPlainFont +
             "}\nsection ._css_2{ direction:ltr;}\n"},
        {"an empty text", text_shape("<a:p><a:r><a:t/></a:r></a:p>"), "",
         "<span class='text-block _css_2 _css_1'>&nbsp;</span>\nsection ._css_1{ " + kPlainFont +
             "}\nsection ._css_2{ direction:ltr;}\n"},
        {"blanks after a line break", text_shape("<a:p><a:r><a:t>a\n    b</a:t></a:r></a:p>"), "",
         "<span class='text-block _css_2 _css_1'>a&#xa;b</span>\nsection ._css_1{ " + kPlainFont +
             "}\nsection ._css_2{ direction:ltr;}\n"},
        {"a field", text_shape(R"(<a:p><a:fld id="{1}" type="slidenum"><a:rPr sz="1000"/><a:t>7</a:t></a:fld></a:p>)"), "",
         std::string("<span class='text-block _css_2 _css_1'>7</span>\nsection ._css_1{ font-size: 10px;") + kMinorFont +
             "text-align:inherit;vertical-align:baseline;}\nsection ._css_2{ direction:ltr;}\n"},
        {"two equal runs share both classes", text_shape("<a:p><a:r><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r></a:p>"), "",
         "<span class='text-block _css_2 _css_1'>a</span><span class='text-block _css_2 _css_1'>b</span>\n"
         "section ._css_1{ " + kPlainFont + "}\nsection ._css_2{ direction:ltr;}\n"},
    });
}

// These properties all land in the font class, so the colour class stays at the plain direction
// rule in each row. Flags count only as 1: true and on leave the text unstyled. A value that is
// not a number is treated as absent, which gives 18pt or the plain baseline again.
TEST(TextRunsTest, CharacterPropertiesOfTheFontClass) {
    const auto deck = open_test_deck({});
    auto run = [](std::string_view properties) {
        return text_shape("<a:p><a:r><a:rPr " + std::string(properties) + "/><a:t>x</a:t></a:r></a:p>");
    };
    // Builds the expected output from the parts that vary. The middle part sits between the font
    // family and text-align, so weight, style and decoration have to be given in the order in
    // which the generator writes them.
    auto font = [](std::string_view size, std::string_view middle, std::string_view vertical = "baseline") {
        return "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: " + std::string(size) +
               ";" + kMinorFont + std::string(middle) + "text-align:inherit;vertical-align:" + std::string(vertical) +
               ";}\nsection ._css_2{ direction:ltr;}\n";
    };
    // The baseline attribute counts thousandths of a percent, so 30000 is written as 30.00% and
    // -25000 as -25.00%. Underline and strike share one text-decoration declaration; two separate
    // ones would cancel each other, since the later declaration wins in CSS.
    check_cases(deck->slide(), {
        {"bold and italic", run(R"(b="1" i="1")"), "", font("18pt", "font-weight: bold;font-style: italic;")},
        {"bold only as 1", run(R"(b="true" i="on")"), "", font("18pt", "")},
        {"underline and strike", run(R"(u="sng" strike="sngStrike")"), "", font("18pt", "text-decoration: underline line-through;")},
        {"any strike", run(R"(u="none" strike="dblStrike")"), "", font("18pt", "text-decoration: line-through;")},
        {"any underline", run(R"(u="wavyDbl")"), "", font("18pt", "text-decoration: underline;")},
        {"no decoration", run(R"(u="none" strike="noStrike")"), "", font("18pt", "")},
        {"baseline", run(R"(sz="1800" baseline="30000")"), "", font("17px", "", "30.00%")},
        {"negative baseline", run(R"(sz="1800" baseline="-25000")"), "", font("18px", "", "-25.00%")},
        {"a size that is no number", run(R"(sz="initial")"), "", font("18pt", "")},
        {"a baseline that is no number", run(R"(baseline="up")"), "", font("18pt", "")},
    });
}

// Covers how the family is chosen. A typeface on the run is used by name. Without one, the shape's
// font reference decides, and without that the placeholder kind does: title and subTitle take the
// theme's major font, body and no kind take the minor one.
TEST(TextRunsTest, FontFamilies) {
    const auto deck = open_test_deck({});
    auto family = [](std::string_view family_text) {
        return "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: 18pt;font-family: " +
               std::string(family_text) + ";text-align:inherit;vertical-align:baseline;}\nsection ._css_2{ direction:ltr;}\n";
    };
    const std::string plain = "<a:p><a:r><a:t>x</a:t></a:r></a:p>";
    const std::string major_reference = R"(<p:style><a:fontRef idx="major"/></p:style>)";
    // Paired with the title kind below to show the precedence: the reference wins, so the title is
    // written in the minor font.
    const std::string minor_reference = R"(<p:style><a:fontRef idx="minor"/></p:style>)";
    // Quotes and angle brackets in a typeface name become CSS hex escapes, such as \22 for the
    // double quote. The blank after the digits belongs to the escape and ends it; without it, a
    // following hex digit would be read as part of the number. A reference to neither major nor
    // minor gives inherit.
    check_cases(deck->slide(), {
        {"own typeface", text_shape(R"(<a:p><a:r><a:rPr><a:latin typeface="Arial"/></a:rPr><a:t>x</a:t></a:r></a:p>)"), "",
         family("\"Arial\"")},
        {"a typeface cannot close the style",
         text_shape(R"(<a:p><a:r><a:rPr><a:latin typeface="A&quot;;}&lt;/style&gt;"/></a:rPr><a:t>x</a:t></a:r></a:p>)"), "",
         family(R"("A\22 ;}\3c /style\3e ")")},
        {"title", text_shape(plain), "title", "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: 18pt;"
                                         "font-family: \"Major\";text-align:inherit;vertical-align:baseline;}\n"
                                         "section ._css_2{ direction:ltr;}\n"},
        {"subtitle", text_shape(plain), "subTitle", "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: 18pt;"
                                               "font-family: \"Major\";text-align:inherit;vertical-align:baseline;}\n"
                                               "section ._css_2{ direction:ltr;}\n"},
        {"body", text_shape(plain), "body", family("\"Minor\"")},
        {"a minor reference makes a title minor", text_shape(plain, minor_reference), "title",
         "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: 18pt;font-family: \"Minor\";"
         "text-align:inherit;vertical-align:baseline;}\nsection ._css_2{ direction:ltr;}\n"},
        {"a major reference", text_shape(plain, major_reference), "", family("\"Major\"")},
        {"an unknown group", text_shape(plain, R"(<p:style><a:fontRef idx="none"/></p:style>)"), "", family("inherit")},
    });
}

// These properties land in the colour class, next to the direction. Spacing is given in hundredths
// and cut towards zero to whole pixels: 250 becomes 2px and -150 becomes -1px. Small and all
// capitals both become uppercase.
TEST(TextRunsTest, DirectionSpacingAndCapitals) {
    TEST_DECK styled;
    // The layout's body placeholder gives level 1 a spacing of 300 and capitals. The table below
    // passes no kind, so its expected strings show neither; only the two checks after it, with
    // kind body, reach these defaults.
    styled.layout_shapes = testing::placeholder_shape(2, R"(type="body")", R"(<a:lvl1pPr><a:defRPr spc="300" cap="all"/></a:lvl1pPr>)");
    const auto deck = open_test_deck(styled);
    auto colour = [](std::string_view style) {
        return "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ " + kPlainFont +
               "}\nsection ._css_2{ " + std::string(style) + "}\n";
    };
    auto run = [](std::string_view properties) {
        return text_shape("<a:p><a:r><a:rPr " + std::string(properties) + "/><a:t>x</a:t></a:r></a:p>");
    };
    check_cases(deck->slide(), {
        {"right to left language", run(R"(lang="ar-SA")"), "", colour("direction:rtl;")},
        {"language tags match exactly", run(R"(lang="ar-sa")"), "", colour("direction:ltr;")},
        {"negative spacing", run(R"(spc="-150")"), "", colour("direction:ltr;letter-spacing: -1px;")},
        {"spacing", run(R"(spc="250")"), "", colour("direction:ltr;letter-spacing: 2px;")},
        {"spacing that is no number", run(R"(spc="wide")"), "", colour("direction:ltr;")},
        {"small capitals", run(R"(cap="small")"), "", colour("direction:ltr;text-transform: uppercase;")},
        {"no capitals", run(R"(cap="none")"), "", colour("direction:ltr;")},
    });
    // Spacing and capitals come from the layout's level for a body run and for an empty paragraph.
    EXPECT_EQ(render_first_paragraph(deck->slide(), text_shape("<a:p/>"), "body"),
              "<span class='text-block _css_1 '>&nbsp;</span>\n"
              "section ._css_1{ direction:ltr;letter-spacing: 3px;text-transform: uppercase;}\n");
    // An explicit value on the run must win even when it is zero or none. Spacing 0 is written as
    // 0px; if it were taken as missing, the layout's 3px would come back, and likewise the
    // capitals for none.
    EXPECT_EQ(render_first_paragraph(deck->slide(), run(R"(cap="none" spc="0")"), "body"),
              "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ font-size: 18pt;font-family: \"Minor\";"
              "text-align:inherit;vertical-align:baseline;}\nsection ._css_2{ direction:ltr;letter-spacing: 0px;}\n");
}

// Solid text carries glow, shadow and outline in one text-shadow list. Gradient text is a
// background clipped to transparent glyphs, and a text-shadow would be painted over that
// background, so there the effects become drop-shadow filters and the outline a text stroke.
TEST(TextRunsTest, PaintOfTheColourClass) {
    TEST_DECK styled;
    // The layout's blue applies only to rows with kind body, and it gives way to a fill on the run
    // itself.
    styled.layout_shapes = testing::placeholder_shape(
        2, R"(type="body")", R"(<a:lvl1pPr><a:defRPr><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:defRPr></a:lvl1pPr>)");
    const auto deck = open_test_deck(styled);
    auto colour = [](std::string_view style) {
        return "<span class='text-block _css_2 _css_1'>x</span>\nsection ._css_1{ " + kPlainFont +
               "}\nsection ._css_2{ " + std::string(style) + "}\n";
    };
    // The properties are child elements of a:rPr here, not attributes as in the tests above. The
    // optional style adds a font reference to the shape.
    auto run = [](std::string_view properties, std::string_view style = "") {
        return text_shape("<a:p><a:r><a:rPr>" + std::string(properties) + "</a:rPr><a:t>x</a:t></a:r></a:p>", style);
    };
    const std::string red = R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)";
    // The scheme colour inside the font reference paints runs that have no fill of their own.
    // Accent2 resolves through the test deck's theme to #ED7D31.
    const std::string reference = R"(<p:style><a:fontRef idx="minor"><a:schemeClr val="accent2"/></a:fontRef></p:style>)";
    // Glow and shadow lengths are EMU, 9525 to a pixel, with fractions cut: a glow radius of 63500
    // is 6.67 and becomes 6px, repeated seven times. Shadow directions are 60000ths of a degree,
    // so 2700000 is 45 degrees and a distance of 38100, or 4px, gives 4 * 0.707 = 2.83, written as
    // 2px on both axes. Outline widths are divided by 12700, so 38100 gives 3. On gradient text a
    // 10px glow turns into three filters at a third, two thirds and the full radius: 3, 6 and
    // 10px.
    check_cases(deck->slide(), {
        {"solid", run(red), "", colour("color: #FF0000;direction:ltr;")},
        {"no fill", run("<a:noFill/>"), "", colour("direction:ltr;")},
        {"highlight in both places", run(red + R"(<a:highlight><a:srgbClr val="FFFF00"/></a:highlight>)"), "",
         colour("color: #FF0000;background-color: #FFFF00;direction:ltr;background-color:#FFFF00;")},
        {"a colour that does not resolve", run(R"(<a:solidFill><a:srgbClr val="F00' x='"/></a:solidFill>)"), "",
         colour("direction:ltr;")},
        {"the font reference's colour", run("", reference), "", colour("color: #ED7D31;direction:ltr;")},
        {"the layout's level default", run(""), "body", colour("color: #0000FF;direction:ltr;")},
        {"own colour before the layout's", run(red), "body", colour("color: #FF0000;direction:ltr;")},
        {"glow", run(red + R"(<a:effectLst><a:glow rad="63500"><a:srgbClr val="00FF00"/></a:glow></a:effectLst>)"), "",
         colour("color: #FF0000;text-shadow:0 0 6px #00FF00, 0 0 6px #00FF00, 0 0 6px #00FF00, 0 0 6px #00FF00, "
                "0 0 6px #00FF00, 0 0 6px #00FF00, 0 0 6px #00FF00;;direction:ltr;")},
        {"shadow at 45 degrees",
         run(red + R"(<a:effectLst><a:outerShdw blurRad="38100" dist="38100" dir="2700000"><a:srgbClr val="000000"/></a:outerShdw></a:effectLst>)"),
         "", colour("color: #FF0000;text-shadow:2px 2px 4px #000000;;direction:ltr;")},
        {"shadow straight down draws nothing",
         run(red + R"(<a:effectLst><a:outerShdw dist="38100" dir="5400000"><a:srgbClr val="000000"/></a:outerShdw></a:effectLst>)"),
         "", colour("color: #FF0000;direction:ltr;")},
        {"shadow without blur",
         run(red + R"(<a:effectLst><a:outerShdw dist="95250" dir="13500000"><a:srgbClr val="000000"/></a:outerShdw></a:effectLst>)"),
         "", colour("color: #FF0000;text-shadow:-7px -7px  #000000;;direction:ltr;")},
        {"a one-pixel outline draws nothing",
         run(red + R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></a:ln>)"), "",
         colour("color: #FF0000;direction:ltr;")},
        {"an outline as four shadows",
         run(red + R"(<a:ln w="38100"><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></a:ln>)"
                   R"(<a:effectLst><a:glow rad="9525"><a:srgbClr val="0000FF"/></a:glow></a:effectLst>)"),
         "", colour("color: #FF0000;text-shadow:-3px -3px #00FF00, -3px 3px #00FF00, 3px 3px #00FF00, 3px -3px #00FF00,"
                    "0 0 1px #0000FF, 0 0 1px #0000FF, 0 0 1px #0000FF, 0 0 1px #0000FF, 0 0 1px #0000FF, 0 0 1px #0000FF, "
                    "0 0 1px #0000FF;;direction:ltr;")},
        {"no outline on unfilled text",
         run(R"(<a:noFill/><a:ln w="38100"><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></a:ln>)"), "",
         colour("direction:ltr;")},
        {"an outline of gradient text as a stroke",
         run(R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="111111"/></a:gs></a:gsLst></a:gradFill>)"
             R"(<a:ln w="38100"><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></a:ln>)"),
         "", colour("background: linear-gradient(90deg, #111111 0.00%);-webkit-background-clip: text; "
                    "background-clip: text; color: transparent;-webkit-text-stroke: 3px #00FF00;direction:ltr;")},
        {"gradient clipped to the text with filters",
         run(R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="111111"/></a:gs><a:gs pos="100000"><a:srgbClr val="222222"/></a:gs></a:gsLst><a:lin ang="0"/></a:gradFill>)"
             R"(<a:effectLst><a:glow rad="95250"><a:srgbClr val="00FF00"/></a:glow><a:outerShdw dist="38100" dir="2700000"><a:srgbClr val="000000"/></a:outerShdw></a:effectLst>)"),
         "", colour("background: linear-gradient(90deg, #111111 0.00%, #222222 100.00%);-webkit-background-clip: text; "
                    "background-clip: text; color: transparent;filter: drop-shadow(0 0 3px #00FF00) drop-shadow(0 0 6px "
                    "#00FF00) drop-shadow(0 0 10px #00FF00) drop-shadow(2px 2px  #000000);direction:ltr;")},
    });
}

// A link target is used only if its relationship exists and its decoded scheme is one of those
// accepted. In the other rows the run keeps its text and colour and merely lacks the anchor
// element.
TEST(TextRunsTest, HyperlinksOnlyToTheWebAndMail) {
    const auto deck = open_test_deck(linked_deck());
    // The extra text goes before a:hlinkClick inside the run properties, which is where a fill
    // belongs; click_extra adds attributes to the link element, such as a tooltip.
    auto link = [](std::string_view id, std::string_view extra = "", std::string_view click_extra = "") {
        return text_shape("<a:p><a:r><a:rPr>" + std::string(extra) + "<a:hlinkClick r:id=\"" + std::string(id) + "\"" +
                     std::string(click_extra) + "/></a:rPr><a:t>x</a:t></a:r></a:p>");
    };
    auto span = [](std::string_view colour, std::string_view content) {
        return "<span class='text-block _css_2 _css_1'>" + std::string(content) + "</span>\nsection ._css_1{ " +
               kPlainFont + "}\nsection ._css_2{ " + std::string(colour) + "direction:ltr;}\n";
    };
    const std::string red = R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)";
    // The anchor gets an inherit colour when the run has a paint, so that the browser's own link
    // colour does not replace the span's. Without a paint or a tooltip those attributes are left
    // out, but the blanks around them remain and are part of the comparison. The ampersand decoded
    // from the target is escaped again in the href.
    check_cases(deck->slide(), {
        {"web link in the link colour", link("rIdWeb", red, R"( tooltip="Go &amp; see")"), "",
         span("color: #FF0000;", "<a href='https://example.com/a?b=1&amp;c=2' style='color: inherit;' "
                                 "title='Go &amp; see' target='_blank'>x</a>")},
        {"mail link without a paint", link("rIdMail"), "",
         "<span class='text-block _css_2 _css_1'><a href='MAILTO:someone@example.com'   target='_blank'>x</a></span>\n"
         "section ._css_1{ " + kPlainFont + "}\nsection ._css_2{ direction:ltr;}\n"},
        {"script link", link("rIdScript", red), "", span("color: #FF0000;", "x")},
        {"script link behind a reference", link("rIdEncoded", red), "", span("color: #FF0000;", "x")},
        {"file link", link("rIdFile", red), "", span("color: #FF0000;", "x")},
        {"missing relationship", link("rIdNone", red), "", span("color: #FF0000;", "x")},
        {"empty id", link("", red), "", span("color: #FF0000;", "x")},
    });
    // A run painted by the shape's font reference takes the theme's link colour.
    EXPECT_EQ(render_first_paragraph(
                  deck->slide(),
                  text_shape("<a:p><a:r><a:rPr><a:hlinkClick r:id=\"rIdWeb\"/></a:rPr><a:t>x</a:t></a:r></a:p>",
                        R"(<p:style><a:fontRef idx="minor"><a:schemeClr val="accent2"/></a:fontRef></p:style>)"),
                  ""),
              span("color: #0563C1;", "<a href='https://example.com/a?b=1&amp;c=2' style='color: inherit;'  "
                                      "target='_blank'>x</a>"));
}

// Run ids are the mapped number in hexadecimal after the letter r: 31 is 0x1f, hence r1f. A run
// that is not in the map gets no id attribute.
TEST(TextRunsTest, RunNumbersBecomeIds) {
    const auto deck = open_test_deck({});
    const auto text = parse_shape_text(text_shape("<a:p><a:r><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r></a:p>"));
    // Taken by reference, because the id map is keyed by the address of an item. Items of a copied
    // paragraph would have other addresses and would not be found.
    const DML_PARAGRAPH& paragraph = text->body.paragraphs.front();
    const DML_PARAGRAPH_ITEM& first = paragraph.items.front();
    const DML_PARAGRAPH_ITEM& second = paragraph.items.back();
    const CSvgGenerator::RUN_ID_MAP ids{{&first, 31u}};
    // One generator serves all three calls. The third repeats the first to show that neither the
    // pool nor the id lookup is changed by use: the classes keep the numbers 1 and 2.
    CSvgGenerator generator;
    generator.run_ids = &ids;
    const CSvgGenerator::TEXT_CONTEXT context{deck->slide(), text->body, text->shape, nullptr, nullptr, ""};
    EXPECT_EQ(generator.render_run(context, paragraph, &first), "<span id='r1f' class='text-block _css_2 _css_1'>a</span>");
    EXPECT_EQ(generator.render_run(context, paragraph, &second), "<span class='text-block _css_2 _css_1'>b</span>");
    // Writing an item again gives the same text.
    EXPECT_EQ(generator.render_run(context, paragraph, &first), "<span id='r1f' class='text-block _css_2 _css_1'>a</span>");
}

}  // namespace
}  // namespace qelt

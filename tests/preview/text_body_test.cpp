/*
 * Checks the HTML that a shape's text body turns into: one div per paragraph, with spans for its
 * runs and bullets inside. Shape XML is parsed into a body and rendered against a slide from a
 * test deck, whose master can supply inherited spacing. Exact string comparison makes spaces,
 * attribute order and class numbers part of what is tested. Class numbers depend on the
 * generator's pool, so a generator that has already rendered something would give other names. The
 * final test also writes out that pool as CSS, which only makes sense after rendering.
 */
#include "preview/text_body.h"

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

// Builds a new generator for each call, so class numbering starts again at _css_1 and the expected
// strings do not depend on the order of the cases. The parsed text stays in a local because the
// body is handed over by pointer.
std::string render_body(const CPptxSlidePart& part, std::string_view shape_xml, std::string_view kind,
                        const CSvgGenerator::RUN_ID_MAP* run_ids = nullptr) {
    const auto text = parse_shape_text(shape_xml);
    CSvgGenerator generator;
    generator.run_ids = run_ids;
    return generator.render_text_body(part, &text->body, text->shape, kind, nullptr);
}

// A paragraph without runs still gets a span with a non-breaking space. Only one class is filled
// in, which leaves a space before the closing quote.
constexpr char kEmptyRun[] = "<span class='text-block _css_1 '>&nbsp;</span>";

// One empty paragraph block with the given opening tag.
std::string empty_block(std::string_view tag) { return std::string(tag) + "\n" + kEmptyRun + "\n</div>\n"; }

TEST(TextBodyTest, FormatsPropertiesInNameOrder) {
    EXPECT_EQ(format_css_properties({}), "");
    // The properties are given in another order than they come out, so the result shows sorting by
    // name and not insertion order.
    EXPECT_EQ(format_css_properties({{"margin-top", "6pt"}, {"line-height", "24pt"}, {"margin-bottom", "0pt"}}),
              "line-height:24pt;margin-bottom:0pt;margin-top:6pt;");
}

TEST(TextBodyTest, ParagraphBlocks) {
    TEST_DECK styled;
    // Spacing is in hundredths of a point, so the master gives 10pt before and 6pt after. It sits
    // in the body style, so the cases with kind "body" see it and those with an empty kind do not.
    styled.master_after_tree =
        R"(<p:txStyles><p:bodyStyle><a:lvl1pPr><a:spcBef><a:spcPts val="1000"/></a:spcBef>)"
        R"(<a:spcAft><a:spcPts val="600"/></a:spcAft></a:lvl1pPr></p:bodyStyle></p:txStyles>)";
    const auto deck = open_test_deck(styled);
    const std::string big_run = R"(<a:r><a:rPr sz="8000"/><a:t>x</a:t></a:r>)";
    // A run's size does not show in this block, because the same two class names are used whatever
    // the size. Differences between the sized cases therefore appear only in the line height of
    // the opening tag.
    auto big_block = [](std::string_view tag) {
        return std::string(tag) + "\n<span class='text-block _css_2 _css_1'>x</span>\n</div>\n";
    };
    // Point values lose their fraction: 650 gives 6pt and 1850 gives 18pt. Percentages need a run
    // with its own size, and the expected heights equal size * percent * 1.15 cut to whole pixels:
    // 80 * 1.00 * 1.15 = 92, and 20 * 1.50 * 1.15 = 34.5, written as 34. If the size is missing or
    // the product is too large, the property is left out.
    struct Case {
        const char* name;
        std::string shape;
        const char* kind;
        // Three rules decide which spacing is expected. Space before is left out for the first
        // paragraph, even when inherited. A paragraph's own element with a missing or bad point
        // value blocks the master's, while one holding only a percentage lets the master's
        // through. For line spacing, points win over percent whatever their order in the XML.
        std::string expected;
    } const cases[] = {
        {"no paragraphs", "<p:sp><p:txBody><a:bodyPr/><a:lstStyle/></p:txBody></p:sp>", "", ""},
        {"an empty paragraph", text_shape("<a:p><a:endParaRPr/></a:p>"), "", empty_block("<div class='h-left'>")},
        {"square wrap", "<p:sp><p:txBody><a:bodyPr wrap=\"square\"/><a:p/></p:txBody></p:sp>", "",
         empty_block("<div class='h-left' style='word-wrap: anywhere;'>")},
        {"no wrap", "<p:sp><p:txBody><a:bodyPr wrap=\"none\"/><a:p/></p:txBody></p:sp>", "",
         empty_block("<div class='h-left'>")},
        {"wrap and spacing", "<p:sp><p:txBody><a:bodyPr wrap=\"square\"/><a:p><a:pPr><a:lnSpc><a:spcPts val=\"2400\"/>"
                             "</a:lnSpc><a:spcAft><a:spcPts val=\"650\"/></a:spcAft></a:pPr></a:p></p:txBody></p:sp>",
         "", empty_block("<div class='h-left' style='word-wrap: anywhere; line-height:24pt;margin-bottom:6pt;'>")},
        {"space before only from the second paragraph on",
         text_shape(R"(<a:p><a:pPr><a:spcBef><a:spcPts val="600"/></a:spcBef></a:pPr></a:p>)"
               R"(<a:p><a:pPr><a:spcBef><a:spcPts val="600"/></a:spcBef></a:pPr></a:p>)"),
         "", empty_block("<div class='h-left'>") + empty_block("<div class='h-left' style='margin-top:6pt;'>")},
        {"the master's spacing, space before from the second paragraph on", text_shape("<a:p/><a:p/>"), "body",
         empty_block("<div class='h-left' style='margin-bottom:6pt;'>") +
             empty_block("<div class='h-left' style='margin-bottom:6pt;margin-top:10pt;'>")},
        {"an own element without a value suppresses the master's",
         text_shape(R"(<a:p/><a:p><a:pPr><a:spcBef><a:spcPts/></a:spcBef><a:spcAft><a:spcPts val="x"/></a:spcAft></a:pPr></a:p>)"),
         "body", empty_block("<div class='h-left' style='margin-bottom:6pt;'>") + empty_block("<div class='h-left'>")},
        {"percentages of spacing are not read",
         text_shape(R"(<a:p/><a:p><a:pPr><a:spcBef><a:spcPct val="50000"/></a:spcBef></a:pPr></a:p>)"), "body",
         empty_block("<div class='h-left' style='margin-bottom:6pt;'>") +
             empty_block("<div class='h-left' style='margin-bottom:6pt;margin-top:10pt;'>")},
        {"points before percent",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="150000"/><a:spcPts val="1850"/></a:lnSpc></a:pPr></a:p>)"), "",
         empty_block("<div class='h-left' style='line-height:18pt;'>")},
        {"points without a value stop the search",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPts/><a:spcPct val="150000"/></a:lnSpc></a:pPr>)" + big_run + "</a:p>"),
         "", big_block("<div class='h-left'>")},
        {"100 percent of 80px",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="100000"/></a:lnSpc></a:pPr>)" + big_run + "</a:p>"), "",
         big_block("<div class='h-left' style='line-height:92px;'>")},
        {"150 percent of 20px",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="150000"/></a:lnSpc></a:pPr><a:r><a:rPr sz="2000"/><a:t>x</a:t></a:r></a:p>)"),
         "", big_block("<div class='h-left' style='line-height:34px;'>")},
        {"a huge percentage stays in 64 bits",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="2147483647"/></a:lnSpc></a:pPr>)" + big_run + "</a:p>"), "",
         big_block("<div class='h-left' style='line-height:1975684px;'>")},
        {"a product beyond 64 bits gives nothing",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="2147483647"/></a:lnSpc></a:pPr><a:r><a:rPr sz="2147483647"/><a:t>x</a:t></a:r></a:p>)"),
         "", big_block("<div class='h-left'>")},
        {"a percentage of the default size gives nothing",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="100000"/></a:lnSpc></a:pPr><a:r><a:t>x</a:t></a:r></a:p>)"), "",
         big_block("<div class='h-left'>")},
        {"a percentage without a run gives nothing",
         text_shape(R"(<a:p><a:pPr><a:lnSpc><a:spcPct val="100000"/></a:lnSpc></a:pPr></a:p>)"), "",
         empty_block("<div class='h-left'>")},
        {"line breaks and fields are written, end marks not",
         text_shape(R"(<a:p><a:pPr algn="ctr"/><a:fld type="slidenum"><a:t>3</a:t></a:fld><a:br/><a:endParaRPr/></a:p>)"),
         "", "<div class='h-mid'>\n<span class='text-block _css_2 _css_1'>3</span><br>\n</div>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render_body(deck->slide(), c.shape, c.kind), c.expected);
    }
}

TEST(TextBodyTest, AbsentBodyWritesNothing) {
    const auto deck = open_test_deck({});
    CSvgGenerator generator;
    // Body and shape are both null here, and the result is empty text, without even an empty div.
    EXPECT_EQ(generator.render_text_body(deck->slide(), nullptr, nullptr, "body", nullptr), "");
}

TEST(TextBodyTest, BulletsRunsAndIdsOfAShape) {
    const auto deck = open_test_deck({});
    // The first paragraph has a character bullet and two runs of different formatting, the second
    // a numbered bullet and a run formatted like the first one. That shows both the sharing of
    // classes and the separate numbering of the two bullet kinds.
    const auto text = parse_shape_text(text_shape(
        R"(<a:p><a:pPr><a:buChar char="-"/></a:pPr><a:r><a:rPr sz="2000"/><a:t>one</a:t></a:r><a:r><a:rPr b="1"/><a:t>two</a:t></a:r></a:p>)"
        R"(<a:p><a:pPr><a:buAutoNum type="arabicPeriod"/></a:pPr><a:r><a:rPr sz="2000"/><a:t>three</a:t></a:r></a:p>)",
        R"(<p:style><a:fontRef idx="minor"><a:schemeClr val="tx1"/></a:fontRef></p:style>)"));
    const DML_PARAGRAPH& second = text->body.paragraphs.back();
    // The keys are the addresses of items inside the parsed text, so that text must stay alive and
    // unmoved while the map is in use. Only "two" and "three" are entered, and "one" must
    // therefore come out without an id.
    const CSvgGenerator::RUN_ID_MAP ids{{&text->body.paragraphs.front().items.back(), 0x100002u},
                                        {&second.items.back(), 0x100003u}};
    CSvgGenerator generator;
    // The generator holds a pointer to the map, so the map has to outlive the rendering call.
    generator.run_ids = &ids;
    // Ids are written in hexadecimal after an "r", so 0x100002 becomes r100002. The run "three"
    // reuses _css_1 from "one" because both are 20px and not bold, while "two" has no size of its
    // own and gets _css_3 with 18pt and bold.
    EXPECT_EQ(generator.render_text_body(deck->slide(), &text->body, text->shape, "", nullptr),
              "<div class='h-left'>\n<span class='bullet_1'></span>"
              "<span class='text-block _css_2 _css_1'>one</span>"
              "<span id='r100002' class='text-block _css_2 _css_3'>two</span>\n</div>\n"
              "<div class='h-left'>\n<span style='height: 100%;color:#000000;font-size:20px;white-space: nowrap; "
              "direction: ltr;' data-bulltname = 'arabicPeriod' data-bulltlvl = '1' "
              "class='numeric-bullet-style num_style_1'></span>"
              "<span id='r100003' class='text-block _css_2 _css_1'>three</span>\n</div>\n");
    // Called after rendering, since the pool holds only what rendering has put there. The numbered
    // bullet needs both a counter reset on the wrapper and an increment in its own rule. The
    // character bullet's rule carries the character itself, followed by a space, because its span
    // in the HTML is empty.
    EXPECT_EQ(write_class_pool_styles(generator.class_pool),
              "section ._css_1{ font-size: 20px;font-family: \"Minor\";text-align:inherit;vertical-align:baseline;}\n"
              "section ._css_2{ color: #000000;direction:ltr;}\n"
              "section ._css_3{ font-size: 18pt;font-family: \"Minor\";font-weight: bold;text-align:inherit;"
              "vertical-align:baseline;}\n"
              ".pptx-wrapper{counter-reset: num_idx_1}\n"
              "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1) '. ';}\n"
              "span.bullet_1:before{font-size:20px;color:#000000;line-height: 10px;content: '- ';}\n");
}

}  // namespace
}  // namespace qelt

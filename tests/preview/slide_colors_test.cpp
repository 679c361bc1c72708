/*
 * Pins how colour markup on a slide becomes a text of six hexadecimal digits, or no value. Most
 * tests open a small deck through open_test_deck and run a table of rows against it, with
 * SCOPED_TRACE naming the failing row; the last two check the colour space conversion and the
 * percentage parsers without a deck. An explicit hex value that no modifier changes keeps the
 * letter case of its source, while computed and named colours come out in lowercase.
 */
#include "preview/slide_colors.h"

#include "office/xml_document.h"
#include "preview/color_space.h"
#include "preview/slide_deck.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::parse_snippet;
using testing::TEST_DECK;

struct ColorCase {
    const char* container;  // a fill element holding the colour choice
    // The colour that phClr stands for; an empty text means there is none.
    const char* placeholder;
    // No value is a result of its own and differs from black, "000000".
    std::optional<std::string> expected;
};

// The text is taken by value because parse_snippet needs a modifiable string, which the literals
// in the tables are not. The copy outlives the document parsed from it. The root handed on is the
// fill element around the colour, not the colour itself.
std::optional<std::string> resolve_in(const CPptxSlidePart& slide, std::string xml, std::string_view placeholder) {
    const auto document = parse_snippet(xml);
    return resolve_color(slide, document->root(), placeholder);
}

TEST(SlideColorsTest, ResolvesEachColourKindAndItsModifiers) {
    const auto deck = open_test_deck({});
    // Halving the lightness of FF0000 takes it from 50 to 25, so red becomes 127.5 and is cut to
    // 7f. For 808080, lightness 50.2 times 0.6 plus 40 is about 70.1, which gives b2; adding first
    // would give about 54. When a fill holds both srgbClr and schemeClr, the srgbClr wins in
    // either order. Hues count 60000 to the degree, so 7200000 is 120 degrees, green.
    const ColorCase cases[] = {
        {R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)", "", "FF0000"},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:lumMod val="50000"/></a:srgbClr></a:solidFill>)", "", "7f0000"},
        {R"(<a:solidFill><a:schemeClr val="accent1"/><a:srgbClr val="00FF00"/></a:solidFill>)", "", "00FF00"},
        {R"(<a:solidFill><a:srgbClr val="00FF00"/><a:schemeClr val="accent1"/></a:solidFill>)", "", "00FF00"},
        {R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)", "", "4472C4"},
        {R"(<a:solidFill><a:schemeClr val="tx1"/></a:solidFill>)", "", "000000"},
        {R"(<a:solidFill><a:schemeClr val="bg1"/></a:solidFill>)", "", "FFFFFF"},
        {R"(<a:solidFill><a:schemeClr val="accent9"/></a:solidFill>)", "", std::nullopt},
        // The document's order of modifiers does not matter: lumMod first, then lumOff.
        {R"(<a:solidFill><a:srgbClr val="808080"><a:lumOff val="40000"/><a:lumMod val="60000"/></a:srgbClr></a:solidFill>)",
         "", "b2b2b2"},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:tint val="0"/></a:srgbClr></a:solidFill>)", "", "ffffff"},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:tint val="100000"/></a:srgbClr></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:shade val="50000"/></a:srgbClr></a:solidFill>)", "", "7f0000"},
        {R"(<a:solidFill><a:srgbClr val="FF8080"><a:satMod val="0"/></a:srgbClr></a:solidFill>)", "", "bfbfbf"},
        // Channels are truncated, not rounded.
        {R"(<a:solidFill><a:srgbClr val="808080"><a:lumMod val="100000"/></a:srgbClr></a:solidFill>)", "", "7f7f7f"},
        {R"(<a:solidFill><a:srgbClr val="FFFFFF"><a:lumMod val="100000"/></a:srgbClr></a:solidFill>)", "", "fefefe"},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:lumMod val="100000"/></a:srgbClr></a:solidFill>)", "", "ff0000"},
        // Lightness stays within 0…100 both ways.
        {R"(<a:solidFill><a:srgbClr val="808080"><a:lumOff val="-90000"/></a:srgbClr></a:solidFill>)", "", "000000"},
        {R"(<a:solidFill><a:srgbClr val="808080"><a:lumMod val="900000"/></a:srgbClr></a:solidFill>)", "", "fefefe"},
        {R"(<a:solidFill><a:prstClr val="black"/></a:solidFill>)", "", "000000"},
        {R"(<a:solidFill><a:prstClr val="Red"/></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:prstClr val="red"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:prstClr val="AliceBlue"/></a:solidFill>)", "", "f0f8ff"},
        {R"(<a:solidFill><a:sysClr val="window" lastClr="000000"/></a:solidFill>)", "", "000000"},
        {R"(<a:solidFill><a:sysClr val="window"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:hslClr hue="0" sat="100000" lum="50000"/></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:hslClr hue="0" sat="100%" lum="50%"/></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:hslClr hue="7200000" sat="100%" lum="50%"/></a:solidFill>)", "", "00ff00"},
        {R"(<a:solidFill><a:hslClr hue="0" sat="100%"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:scrgbClr r="100000" g="0" b="0"/></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:scrgbClr r="100%" g="0" b="0"/></a:solidFill>)", "", "ff0000"},
        {R"(<a:solidFill><a:scrgbClr r="100000" g="0"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill/>)", "", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val=""/></a:solidFill>)", "", std::nullopt},
        // The placeholder colour stands in for phClr, modifiers still apply; without one the
        // theme has no such name.
        {R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)", "00FF00", "00FF00"},
        {R"(<a:solidFill><a:schemeClr val="phClr"><a:lumMod val="50000"/></a:schemeClr></a:solidFill>)", "00FF00",
         "007f00"},
        {R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)", "", std::nullopt},
    };
    // A failed EXPECT_EQ does not end the loop, so one run reports the failing rows together.
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.container);
        EXPECT_EQ(resolve_in(deck->slide(), c.container, c.placeholder), c.expected);
    }
}

// Colour texts end up inside quoted attributes and styles: anything but six hexadecimal digits is
// no colour, and a number that does not convert is an absent value.
TEST(SlideColorsTest, GivesNoColourForTextsThatAreNotSixHexadecimalDigits) {
    TEST_DECK parts;
    // Assigning color_scheme replaces the whole scheme, so the defaults are put back in front. The
    // added accent7 shows that a value from the theme must pass the same digit check as one
    // written in the shape.
    parts.color_scheme = TEST_DECK::default_color_scheme() +
                         R"(<a:accent7><a:srgbClr val="123456' onload='x"/></a:accent7>)";
    const auto deck = open_test_deck(parts);
    // An unreadable modifier is skipped and leaves FF0000 as written, whereas an unreadable
    // component of hslClr or scrgbClr voids the whole colour. The 1e308 row holds numbers that do
    // convert, so it must give a colour, here black, in spite of their size.
    const ColorCase cases[] = {
        {R"(<a:solidFill><a:srgbClr val="FF0000' onmouseover='x"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="F00"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="GG0000"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:sysClr val="window" lastClr="000000;x"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:schemeClr val="accent7"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)", "00FF00'", std::nullopt},
        {R"(<a:solidFill><a:srgbClr val="FF0000"><a:lumMod val="half"/></a:srgbClr></a:solidFill>)", "", "FF0000"},
        {R"(<a:solidFill><a:hslClr hue="x" sat="100%" lum="50%"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:scrgbClr r="all" g="0" b="0"/></a:solidFill>)", "", std::nullopt},
        {R"(<a:solidFill><a:hslClr hue="1e308" sat="1e308" lum="1e308"/></a:solidFill>)", "", "000000"},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.container);
        EXPECT_EQ(resolve_in(deck->slide(), c.container, c.placeholder), c.expected);
    }
}

// One deck per row: the three map texts go into the master, layout and slide parts as they are,
// and an empty text leaves the element out.
struct MapCase {
    const char* name;
    std::string master_map;
    std::string layout_map;
    std::string slide_map;
    const char* scheme_name;
    std::optional<std::string> expected;
};

// The slide's own clrMapOvr decides first, then the layout's. A masterClrMapping there leads to
// the master's map, and when neither part has an override element the built-in mapping applies,
// even though the master has a map.
TEST(SlideColorsTest, MapsSchemeNamesThroughTheSlidesColourMap) {
    // Sends tx1 to the light colour, the reverse of the built-in mapping. White for tx1 therefore
    // proves that the master's map was used, and black that it was not.
    const std::string master_light = R"(<p:clrMap bg1="dk1" tx1="lt1" bg2="lt2" tx2="dk2"/>)";
    const std::string to_master = "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>";
    // Names just tx1 and bg1. Looking up tx2 through it leaves the name as tx2, which the theme
    // does not define, hence no value in the last row.
    const std::string to_dk2 = R"(<p:clrMapOvr><a:overrideClrMapping tx1="dk2" bg1="lt2"/></p:clrMapOvr>)";
    const MapCase cases[] = {
        {"master mapping through slide and layout", master_light, to_master, to_master, "tx1", "FFFFFF"},
        {"no override element: built-in mapping", master_light, "", "", "tx1", "000000"},
        {"built-in mapping of bg2", master_light, "", "", "bg2", "E7E6E6"},
        {"slide override", master_light, to_master, to_dk2, "tx1", "44546A"},
        {"slide's master mapping before the layout's override", master_light, to_dk2, to_master, "tx1", "FFFFFF"},
        {"layout override when the slide has none", master_light, to_dk2, "", "tx1", "44546A"},
        {"a name the map lacks stays", master_light, to_master, to_master, "accent2", "ED7D31"},
        {"a map without the name keeps it unmapped", master_light, to_dk2, "", "tx2", std::nullopt},
    };
    // The maps are part of the package text, so a row needs a deck of its own.
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_DECK parts;
        parts.master_color_map = c.master_map;
        parts.layout_color_map = c.layout_map;
        parts.slide_color_map = c.slide_map;
        const auto deck = open_test_deck(parts);
        EXPECT_EQ(resolve_scheme_color(deck->slide(), c.scheme_name, ""), c.expected);
    }
}

TEST(SlideColorsTest, PrefersTheLayoutsThemeOverride) {
    TEST_DECK parts;
    // Holds accent1 alone, so accent2 has to fall back to the main theme.
    parts.theme_override = R"(<a:accent1><a:srgbClr val="111111"/></a:accent1>)";
    const auto deck = open_test_deck(parts);
    EXPECT_EQ(get_theme_color(deck->slide(), "accent1"), "111111");
    EXPECT_EQ(get_theme_color(deck->slide(), "accent2"), "ED7D31");
    // get_theme_color looks names up without the colour map; tx1 exists just as a mapped name, the
    // theme itself has dk1.
    EXPECT_EQ(get_theme_color(deck->slide(), "tx1"), std::nullopt);
    // ASSERT ends the test here on null, before the next line dereferences the pointer.
    ASSERT_NE(find_color_map(deck->slide()), nullptr);
    EXPECT_EQ(find_color_map(deck->slide())->name, "p:clrMap");
}

TEST(SlideColorsTest, NamedColourTableHoldsTheCapitalisedKeywords) {
    const auto& table = named_color_table();
    // The keys are case-sensitive and not uniform: white is present in both spellings, black just
    // in lowercase, and red just as Red.
    EXPECT_EQ(table.size(), 149u);
    const std::pair<std::string_view, std::string_view> samples[] = {
        {"white", "ffffff"}, {"White", "ffffff"},   {"black", "000000"},         {"AliceBlue", "f0f8ff"},
        {"Gray", "808080"},  {"Grey", "808080"},    {"Green", "008000"},         {"RebeccaPurple", "663399"},
        {"Lime", "00ff00"},  {"Maroon", "800000"},  {"LightGoldenRodYellow", "fafad2"}, {"YellowGreen", "9acd32"},
    };
    for (const auto& [name, value] : samples)
        EXPECT_EQ(table.at(name), value) << name;
    EXPECT_EQ(table.count("Black"), 0u);
    EXPECT_EQ(table.count("red"), 0u);
    // Values of the table must meet the same six-digit rule as colours read from a document.
    for (const auto& [name, value] : table)
        EXPECT_TRUE(is_color_text(value)) << name;
}

TEST(ColorSpaceTest, ConvertsBetweenRgbAndHsl) {
    struct Case {
        const char* rgb;
        // Hue in degrees, saturation and lightness in percent.
        double h, s, l;
        const char* back;  // truncated channels: 255 may come back as 254
    };
    // The way back can lose one step per channel by truncation, as in ffffff to fefefe and ff00ff
    // to ff00fe. Greys have no hue or saturation, so both are expected as 0.
    const Case cases[] = {
        {"ff0000", 0, 100, 50, "ff0000"},   {"00ff00", 120, 100, 50, "00ff00"}, {"0000ff", 240, 100, 50, "0000ff"},
        {"000000", 0, 0, 0, "000000"},      {"ffffff", 0, 0, 100, "fefefe"},    {"ff00ff", 300, 100, 50, "ff00fe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        ColorSpace::CHSL hsl;
        ColorSpace::CRGB(c.rgb).convert_to(hsl);
        EXPECT_DOUBLE_EQ(hsl.h, c.h);
        EXPECT_DOUBLE_EQ(hsl.s, c.s);
        EXPECT_DOUBLE_EQ(hsl.l, c.l);
        ColorSpace::CRGB back;
        hsl.convert_to(back);
        EXPECT_EQ(format_rgb_hex(back), c.back);
    }
    // Text that is no colour gives black here rather than an absent value.
    EXPECT_EQ(format_rgb_hex(ColorSpace::CRGB("zz")), "000000");
    // Channels outside 0 to 255 are not clamped: -1 comes out as ff and 256 as 00, like their low
    // eight bits, and 1e300 as 00.
    EXPECT_EQ(format_rgb_hex(ColorSpace::CRGB(1e300, -1, 256)), "00ff00");
}

TEST(SlideColorsTest, ReadsPercentagesInBothNotations) {
    // A plain number counts thousandths of a percent, so 50000 equals 50%. Half of 255 is 127.5,
    // cut to 127.
    EXPECT_EQ(parse_percent_int("50000", 255), 127);
    EXPECT_EQ(parse_percent_int("50%", 255), 127);
    EXPECT_EQ(parse_percent_int("percent", 255), std::nullopt);
    // The double form gives a fraction of 1. Exact comparison works because 0.25 and 0.125 have
    // exact binary forms.
    EXPECT_EQ(parse_percent_double("25000"), 0.25);
    EXPECT_EQ(parse_percent_double("12.5%"), 0.125);
    EXPECT_EQ(parse_percent_double(""), std::nullopt);
}

}  // namespace
}  // namespace qelt

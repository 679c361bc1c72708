/*
 * Resolves the colour elements of slides and notes to six hex digits. resolve_color picks one
 * colour child of a container, base_color turns it into text, and apply_modifiers then changes
 * that text by way of HSL. Scheme names take a longer path: resolve_scheme_color renames them
 * through the colour map in force, and get_theme_color looks up the new name. The slide's layout
 * is the link to map and themes, so a part without one resolves theme colours to nothing. Failure
 * travels back as an empty optional.
 */
#include "preview/slide_colors.h"

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/color_space.h"
#include "preview/element_attributes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace qelt {

namespace {

using ColorSpace::CHSL;
using ColorSpace::CRGB;

// The gate for text from a placeholder or a theme: the view is copied only once it has proved to
// be six hex digits.
std::optional<std::string> checked_color(std::string_view text) {
    if (!is_color_text(text)) return std::nullopt;
    return std::string(text);
}

// High nibble first and always two characters, so 10 gives "0a" and three results joined make a
// full colour.
std::string two_digits(unsigned byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[(byte >> 4) & 0xf], kDigits[byte & 0xf]};
}

// Each channel is scaled to 0..255 and cut, not rounded: 50000 gives 255 * 50000 / 100000 = 127,
// hence "7f". One missing or unreadable channel drops the whole colour.
std::optional<std::string> scrgb_color(const XML_NODE& color) {
    std::string text;
    for (const std::string_view channel : {"r", "g", "b"}) {
        const auto value = attribute_text(&color, channel);
        const auto scaled = value ? parse_percent_int(*value, 255) : std::nullopt;
        if (!scaled) return std::nullopt;
        text += two_digits(static_cast<unsigned>(*scaled) & 0xffu);
    }
    return text;
}

std::optional<std::string> hsl_color(const XML_NODE& color) {
    const auto hue_text = attribute_text(&color, "hue");
    const auto sat_text = attribute_text(&color, "sat");
    const auto lum_text = attribute_text(&color, "lum");
    if (!hue_text || !sat_text || !lum_text) return std::nullopt;
    const auto hue = parse_double(*hue_text);
    const auto sat = parse_percent_double(*sat_text);
    const auto lum = parse_percent_double(*lum_text);
    if (!hue || !sat || !lum) return std::nullopt;
    // Hue is in 60000ths of a degree and a sextant spans 60 degrees, so a full circle is 6.
    const double sextants = *hue / 60000 / 60;
    // Both branches give the same q at lum 0.5, so the switch between them leaves no jump.
    const double q = *lum <= 0.5 ? (*sat + 1) * *lum : *lum + *sat - *lum * *sat;
    const double p = 2 * *lum - q;
    // Red and blue sit a third of a circle, 2 sextants, either side of green. The shifted hue may
    // leave 0..6: hue 0 hands the helper -2 for blue.
    const unsigned red = ColorSpace::channel_byte(ColorSpace::hue_sextant_to_rgb(p, q, sextants + 2) * 255);
    const unsigned green = ColorSpace::channel_byte(ColorSpace::hue_sextant_to_rgb(p, q, sextants) * 255);
    const unsigned blue = ColorSpace::channel_byte(ColorSpace::hue_sextant_to_rgb(p, q, sextants - 2) * 255);
    return two_digits(red) + two_digits(green) + two_digits(blue);
}

std::optional<std::string> named_color(const XML_NODE& color) {
    const auto name = attribute_text(&color, "val");
    if (!name) return std::nullopt;
    const auto& table = named_color_table();
    const auto found = table.find(*name);
    if (found == table.end()) return std::nullopt;
    return std::string(found->second);
}

// Gives the attribute as written, without a check; resolve_color tests the text before it is used.
std::optional<std::string> attribute_color(const XML_NODE& color, std::string_view name) {
    const auto value = attribute_text(&color, name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

// The colour as the colour element names it, before its modifiers.
std::optional<std::string> base_color(const CPptxSlidePart& part, const XML_NODE& color,
                                      std::string_view placeholder) {
    if (color.name == "a:srgbClr") return attribute_color(color, "val");
    if (color.name == "a:schemeClr") {
        const auto name = attribute_text(&color, "val");
        if (!name) return std::nullopt;
        // The only branch that depends on the part and the placeholder; the others read the
        // element alone.
        return resolve_scheme_color(part, std::string(*name), placeholder);
    }
    if (color.name == "a:scrgbClr") return scrgb_color(color);
    if (color.name == "a:prstClr") return named_color(color);
    if (color.name == "a:hslClr") return hsl_color(color);
    return attribute_color(color, "lastClr");  // "a:sysClr"; its system colour name is not used
}

// Bounds below as well: a negative result becomes 0, which keeps saturation and lightness in
// 0..100 for the next step.
double at_most_100(double value) { return std::clamp(value, 0.0, 100.0); }

// One kind of modifier: the child element to look for and the change it makes in place. The value
// comes in thousandths of a percent while s and l run 0..100, so a factor is divided by 100000 and
// an offset by 1000: lumMod 75000 takes l from 40 to 30, then lumOff 25000 raises it to 55.
struct ColorModifier {
    std::string_view name;
    void (*apply)(CHSL& hsl, double value);
};

// In this order whatever the document's order; each kind at most once.
constexpr std::array<ColorModifier, 5> kModifiers{{
    {"a:lumMod", [](CHSL& hsl, double v) { hsl.l = at_most_100(hsl.l * v / 100000); }},
    {"a:lumOff", [](CHSL& hsl, double v) { hsl.l = at_most_100(hsl.l + v / 1000); }},
    {"a:satMod", [](CHSL& hsl, double v) { hsl.s = at_most_100(hsl.s * v / 100000); }},
    {"a:shade", [](CHSL& hsl, double v) { hsl.l = at_most_100(hsl.l * std::min(1.0, v / 100000)); }},
    {"a:tint",
     [](CHSL& hsl, double v) {
         // The factor is capped at 1, so a tint can lighten but not darken. With 40000, t is 0.4
         // and l = 50 becomes 20 + 60 = 80.
         const double t = std::min(1.0, v / 100000);
         hsl.l = at_most_100(hsl.l * t + (1 - t) * 100);
     }},
}};

// Expects six hex digits, which resolve_color has made sure of. Without a usable modifier the text
// comes back untouched, letter case included.
std::string apply_modifiers(const XML_NODE& color, std::string text) {
    for (const ColorModifier& modifier : kModifiers) {
        const XML_NODE* element = find_xml_child(color, modifier.name);
        if (!element) continue;
        const auto value = attribute_int(element, "val");
        // A modifier without a readable value is passed over and the remaining ones still apply.
        if (!value) continue;
        CHSL hsl;
        hsl.init_from_rgb(CRGB(text));
        modifier.apply(hsl, *value);
        CRGB rgb;
        hsl.to_rgb(rgb);
        // The colour goes back to hex text after each modifier, and the next one starts from that
        // text. Keeping one HSL value across the loop could change the final digits.
        text = format_rgb_hex(rgb);
    }
    return text;
}

// "a:overrideClrMapping" of a colour-map override element, or the master's "p:clrMap" that its
// "a:masterClrMapping" points to.
const XML_NODE* color_map_of_override(const XML_NODE* override_element, const CPptxSlideLayout* layout) {
    // Null means that this override decides nothing, and find_color_map then goes on to its next
    // source.
    if (!override_element) return nullptr;
    if (const XML_NODE* map = find_xml_child(*override_element, "a:overrideClrMapping")) return map;
    if (!find_xml_child(*override_element, "a:masterClrMapping")) return nullptr;
    if (!layout || !layout->master) return nullptr;
    return layout->master->color_map;
}

const XML_NODE* override_element_of(const CPptxSlidePart& part) {
    if (!part.head.root) return nullptr;
    return find_xml_child(*part.head.root, "p:clrMapOvr");
}

// The first colour scheme among the theme's items decides. The result is only a view, which
// get_theme_color copies into a string of its own.
std::optional<std::string_view> scheme_color_of(const COoxmlPart* theme, std::string_view name) {
    if (!theme) return std::nullopt;
    for (const THEME_ITEM& item : theme->items) {
        const auto* scheme = std::get_if<0>(&item);
        if (!scheme) continue;
        const auto found = scheme->colors.find(name);
        // A name missing here ends the search; later items are not tried.
        if (found == scheme->colors.end()) return std::nullopt;
        return found->second;
    }
    return std::nullopt;
}

// Stands in when no colour map is found. Other names, such as "accent1", pass through, and the
// view returned is then the argument's own.
std::string_view built_in_mapping(std::string_view name) {
    if (name == "tx1") return "dk1";
    if (name == "tx2") return "dk2";
    if (name == "bg1") return "lt1";
    if (name == "bg2") return "lt2";
    return name;
}

}  // namespace

// Built on the first call and shared from then on. Keys and values are views of string literals,
// so they stay valid for the whole run.
const std::map<std::string_view, std::string_view>& named_color_table() {
    static const std::map<std::string_view, std::string_view> table{
        {"white", "ffffff"},          {"AliceBlue", "f0f8ff"},
        {"AntiqueWhite", "faebd7"},   {"Aqua", "00ffff"},
        {"Aquamarine", "7fffd4"},     {"Azure", "f0ffff"},
        {"Beige", "f5f5dc"},          {"Bisque", "ffe4c4"},
        {"black", "000000"},          {"BlanchedAlmond", "ffebcd"},
        {"Blue", "0000ff"},           {"BlueViolet", "8a2be2"},
        {"Brown", "a52a2a"},          {"BurlyWood", "deb887"},
        {"CadetBlue", "5f9ea0"},      {"Chartreuse", "7fff00"},
        {"Chocolate", "d2691e"},      {"Coral", "ff7f50"},
        {"CornflowerBlue", "6495ed"}, {"Cornsilk", "fff8dc"},
        {"Crimson", "dc143c"},        {"Cyan", "00ffff"},
        {"DarkBlue", "00008b"},       {"DarkCyan", "008b8b"},
        {"DarkGoldenRod", "b8860b"},  {"DarkGray", "a9a9a9"},
        {"DarkGrey", "a9a9a9"},       {"DarkGreen", "006400"},
        {"DarkKhaki", "bdb76b"},      {"DarkMagenta", "8b008b"},
        {"DarkOliveGreen", "556b2f"}, {"DarkOrange", "ff8c00"},
        {"DarkOrchid", "9932cc"},     {"DarkRed", "8b0000"},
        {"DarkSalmon", "e9967a"},     {"DarkSeaGreen", "8fbc8f"},
        {"DarkSlateBlue", "483d8b"},  {"DarkSlateGray", "2f4f4f"},
        {"DarkSlateGrey", "2f4f4f"},  {"DarkTurquoise", "00ced1"},
        {"DarkViolet", "9400d3"},     {"DeepPink", "ff1493"},
        {"DeepSkyBlue", "00bfff"},    {"DimGray", "696969"},
        {"DimGrey", "696969"},        {"DodgerBlue", "1e90ff"},
        {"FireBrick", "b22222"},      {"FloralWhite", "fffaf0"},
        {"ForestGreen", "228b22"},    {"Fuchsia", "ff00ff"},
        {"Gainsboro", "dcdcdc"},      {"GhostWhite", "f8f8ff"},
        {"Gold", "ffd700"},           {"GoldenRod", "daa520"},
        {"Gray", "808080"},           {"Grey", "808080"},
        {"Green", "008000"},          {"GreenYellow", "adff2f"},
        {"HoneyDew", "f0fff0"},       {"HotPink", "ff69b4"},
        {"IndianRed", "cd5c5c"},      {"Indigo", "4b0082"},
        {"Ivory", "fffff0"},          {"Khaki", "f0e68c"},
        {"Lavender", "e6e6fa"},       {"LavenderBlush", "fff0f5"},
        {"LawnGreen", "7cfc00"},      {"LemonChiffon", "fffacd"},
        {"LightBlue", "add8e6"},      {"LightCoral", "f08080"},
        {"LightCyan", "e0ffff"},      {"LightGoldenRodYellow", "fafad2"},
        {"LightGray", "d3d3d3"},      {"LightGrey", "d3d3d3"},
        {"LightGreen", "90ee90"},     {"LightPink", "ffb6c1"},
        {"LightSalmon", "ffa07a"},    {"LightSeaGreen", "20b2aa"},
        {"LightSkyBlue", "87cefa"},   {"LightSlateGray", "778899"},
        {"LightSlateGrey", "778899"}, {"LightSteelBlue", "b0c4de"},
        {"LightYellow", "ffffe0"},    {"Lime", "00ff00"},
        {"LimeGreen", "32cd32"},      {"Linen", "faf0e6"},
        {"Magenta", "ff00ff"},        {"Maroon", "800000"},
        {"MediumAquaMarine", "66cdaa"}, {"MediumBlue", "0000cd"},
        {"MediumOrchid", "ba55d3"},   {"MediumPurple", "9370db"},
        {"MediumSeaGreen", "3cb371"}, {"MediumSlateBlue", "7b68ee"},
        {"MediumSpringGreen", "00fa9a"}, {"MediumTurquoise", "48d1cc"},
        {"MediumVioletRed", "c71585"}, {"MidnightBlue", "191970"},
        {"MintCream", "f5fffa"},      {"MistyRose", "ffe4e1"},
        {"Moccasin", "ffe4b5"},       {"NavajoWhite", "ffdead"},
        {"Navy", "000080"},           {"OldLace", "fdf5e6"},
        {"Olive", "808000"},          {"OliveDrab", "6b8e23"},
        {"Orange", "ffa500"},         {"OrangeRed", "ff4500"},
        {"Orchid", "da70d6"},         {"PaleGoldenRod", "eee8aa"},
        {"PaleGreen", "98fb98"},      {"PaleTurquoise", "afeeee"},
        {"PaleVioletRed", "db7093"},  {"PapayaWhip", "ffefd5"},
        {"PeachPuff", "ffdab9"},      {"Peru", "cd853f"},
        {"Pink", "ffc0cb"},           {"Plum", "dda0dd"},
        {"PowderBlue", "b0e0e6"},     {"Purple", "800080"},
        {"RebeccaPurple", "663399"},  {"Red", "ff0000"},
        {"RosyBrown", "bc8f8f"},      {"RoyalBlue", "4169e1"},
        {"SaddleBrown", "8b4513"},    {"Salmon", "fa8072"},
        {"SandyBrown", "f4a460"},     {"SeaGreen", "2e8b57"},
        {"SeaShell", "fff5ee"},       {"Sienna", "a0522d"},
        {"Silver", "c0c0c0"},         {"SkyBlue", "87ceeb"},
        {"SlateBlue", "6a5acd"},      {"SlateGray", "708090"},
        {"SlateGrey", "708090"},      {"Snow", "fffafa"},
        {"SpringGreen", "00ff7f"},    {"SteelBlue", "4682b4"},
        {"Tan", "d2b48c"},            {"Teal", "008080"},
        {"Thistle", "d8bfd8"},        {"Tomato", "ff6347"},
        {"Turquoise", "40e0d0"},      {"Violet", "ee82ee"},
        {"Wheat", "f5deb3"},          {"White", "ffffff"},
        {"WhiteSmoke", "f5f5f5"},     {"Yellow", "ffff00"},
        {"YellowGreen", "9acd32"},
    };
    return table;
}

// Exactly six hex digits in either case; a leading "#", a three-digit short form or an added alpha
// pair is refused.
bool is_color_text(std::string_view text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// With a percent sign the number counts whole percents, without one thousandths of a percent: 50
// with the sign and 50000 without it both give half the scale, cut towards zero.
std::optional<int> parse_percent_int(std::string_view text, int scale) {
    const auto number = parse_int32(text);
    if (!number) return std::nullopt;
    const std::int64_t divisor = text.find('%') != std::string_view::npos ? 100 : 100000;
    // The product is formed in 64 bits, since 255 times a large 32-bit number would overflow an
    // int.
    return static_cast<int>(static_cast<std::int64_t>(scale) * *number / divisor);
}

// Same two units as parse_percent_int, but the result is a fraction: 50000 gives 0.5.
std::optional<double> parse_percent_double(std::string_view text) {
    const auto number = parse_double(text);
    if (!number) return std::nullopt;
    return *number / (text.find('%') != std::string_view::npos ? 100 : 100000);
}

// The kind is tested before the downcast, because casting a part that is no CPptxSlide would be
// undefined. Other kinds get null, and callers must also expect null from a slide without a
// layout.
const CPptxSlideLayout* colour_part_layout(const CPptxSlidePart& part) {
    if (part.kind != PPT_PART_KIND::slide && part.kind != PPT_PART_KIND::notes) return nullptr;
    return static_cast<const CPptxSlide&>(part).layout;
}

// Reads the master's theme only; the layout's theme override, which get_theme_color asks first,
// plays no part here. The pointer refers into the theme's items and must not outlive them.
const DML_FORMAT_SCHEME* master_format_scheme(const CPptxSlidePart& part) {
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (!layout || !layout->master || !layout->master->theme) return nullptr;
    for (const THEME_ITEM& item : layout->master->theme->items)
        if (const auto* format = std::get_if<2>(&item)) return format;
    return nullptr;
}

// Kinds are tried in the order of this list, not of the document, and the first one present is
// final: if it cannot be resolved, the result is empty even when another colour child follows.
std::optional<std::string> resolve_color(const CPptxSlidePart& part, const XML_NODE& container,
                                         std::string_view placeholder) {
    for (const std::string_view kind : {"a:srgbClr", "a:schemeClr", "a:scrgbClr", "a:prstClr", "a:hslClr", "a:sysClr"}) {
        const XML_NODE* color = find_xml_child(container, kind);
        if (!color) continue;
        const auto text = base_color(part, *color, placeholder);
        if (!text || !is_color_text(*text)) return std::nullopt;
        return apply_modifiers(*color, *text);
    }
    return std::nullopt;
}

// The name is taken by value because the mapping below rewrites it before the theme lookup.
std::optional<std::string> resolve_scheme_color(const CPptxSlidePart& part, std::string name,
                                                std::string_view placeholder) {
    // "phClr" stands for the colour the caller passes in, so map and theme are skipped. With no
    // placeholder given it is treated like any other scheme name.
    if (name == "phClr" && !placeholder.empty()) return checked_color(placeholder);
    if (const XML_NODE* map = find_color_map(part)) {
        // A map without an entry for the name leaves it as it is; the built-in mapping is used
        // only when there is no map at all.
        if (const auto mapped = attribute_text(map, name)) name = std::string(*mapped);
    } else {
        // The view may point into name itself, so a separate string is built before the
        // assignment.
        name = std::string(built_in_mapping(name));
    }
    const auto color = get_theme_color(part, name);
    if (!color) return std::nullopt;
    return checked_color(*color);
}

// The part's own override comes first, then its layout's. A slide that points to the master
// mapping therefore gets the master's map, if there is one, without its layout being asked. Null
// sends resolve_scheme_color to the built-in mapping.
const XML_NODE* find_color_map(const CPptxSlidePart& part) {
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (const XML_NODE* map = color_map_of_override(override_element_of(part), layout)) return map;
    if (!layout) return nullptr;
    return color_map_of_override(override_element_of(*layout), layout);
}

// Expects a name already mapped, such as "dk1" rather than "tx1", and returns the theme's text
// unchecked.
std::optional<std::string> get_theme_color(const CPptxSlidePart& part, std::string_view name) {
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (!layout) return std::nullopt;
    // The layout's theme override wins, but a name it lacks, or a missing override, still falls
    // through to the master's theme.
    if (const auto color = scheme_color_of(layout->theme_override, name)) return std::string(*color);
    if (!layout->master) return std::nullopt;
    if (const auto color = scheme_color_of(layout->master->theme, name)) return std::string(*color);
    return std::nullopt;
}

}  // namespace qelt

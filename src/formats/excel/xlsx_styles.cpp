/*
 * Translates workbook formatting into CSS. Colours written as rgb digits, palette indexes or theme
 * references are resolved to "#" strings, and fonts, borders, fills and alignment become
 * declarations. The builder collects the declarations of each cell format into rules keyed by
 * selector, which are then written out as text. Values from the workbook reach the CSS only after
 * a check, a lookup or escaping, and what fails is left out instead of reported. The system
 * colours are shared by the whole process.
 */
#include "formats/excel/xlsx_styles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "office/startup_tables.h"
#include "office/theme.h"
#include "office/xml_text.h"

namespace qelt {

namespace {

// The legacy indexed colours of workbooks; 64 and 65 follow the desktop.
constexpr std::array<std::uint32_t, 64> kIndexedPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  //
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  //
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  //
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  //
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  //
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// The position is the theme index of a colour element, so the order matters: 0 is "lt1" and 1 is
// "dk1", light before dark in each pair.
constexpr std::string_view kThemeColourNames[] = {"lt1",     "dk1",     "lt2",     "dk2",   "accent1",
                                                  "accent2", "accent3", "accent4", "accent5", "accent6",
                                                  "hlink",   "folHlink"};

// Border styles of the file format that the CSS table leaves as they are written.
constexpr std::string_view kPlainBorderStyles[] = {"none", "dashed", "dotted", "double"};
// These keywords are written to "text-align" unchanged.
constexpr std::string_view kHorizontalAlignments[] = {"left", "center", "right", "fill", "justify",
                                                      "centerContinuous", "distributed"};
// The value "center" is absent because it needs another CSS word and is handled where the
// alignment is read.
constexpr std::string_view kVerticalAlignments[] = {"top", "bottom", "justify", "distributed"};

// Atomic, so that one thread can set a colour while others read it; both start with the defaults
// of the struct.
std::atomic<std::uint32_t> system_button_face{XLSX_SYSTEM_COLOURS{}.button_face};
std::atomic<std::uint32_t> system_window{XLSX_SYSTEM_COLOURS{}.window};

template <std::size_t N>
bool is_one_of(std::string_view value, const std::string_view (&keywords)[N]) {
    return std::find(std::begin(keywords), std::end(keywords), value) != std::end(keywords);
}

// True for empty text as well, so callers check the length themselves.
bool is_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// None means that the attribute is absent, which callers treat differently from a value they don't
// know.
std::optional<std::string> attribute_text(const XML_NODE& element, std::string_view name) {
    const XML_ATTRIBUTE* attribute = first_xml_attribute(element, name);
    if (attribute == nullptr)
        return std::nullopt;
    return decode_xml_string(attribute->value, true);
}

// Six hex digits of an "rgb" value: as written when it has six, the last six of eight (the
// first two are alpha); none otherwise.
std::optional<std::string> rgb_digits(std::string_view rgb) {
    // Only 6 or 8 hex digits pass, so the result can go into CSS as it is: "FF336699" gives
    // "336699".
    if ((rgb.size() != 6 && rgb.size() != 8) || !is_hex(rgb))
        return std::nullopt;
    return std::string(rgb.substr(rgb.size() - 6));
}

std::string hex_colour(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// A CSS number as written ("11", "10.5"); none for anything else.
std::optional<std::string> css_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The text is returned unchanged, so the number must take up all of it: "11pt" fails. The
    // fixed format stops at an exponent, infinity and NaN parse but aren't finite, and the sign
    // test catches "-0", which isn't below zero. The empty test has to come before front().
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
        text.front() == '-')
        return std::nullopt;
    return std::string(text);
}

bool is_on(const XML_NODE& element) {
    // A bare element such as "b" without attributes means on; once it has attributes, "val" must
    // say so.
    if (element.attributes.empty())
        return true;
    const std::optional<std::string> value = attribute_text(element, "val");
    return value && (*value == "true" || *value == "1");
}

// One channel of the usual HSL to RGB conversion. p is the lowest and q the highest channel value,
// and t is the hue as a fraction of the circle, shifted by a third for red and blue. The shift can
// leave the range 0 to 1 by less than one turn, so a single wrap is enough.
double hue_to_channel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

void set_xlsx_system_colours(const XLSX_SYSTEM_COLOURS& colours) {
    system_button_face = colours.button_face;
    system_window = colours.window;
}

XLSX_SYSTEM_COLOURS xlsx_system_colours() { return {system_button_face.load(), system_window.load()}; }

std::string join_declarations(const CSS_DECLARATIONS& declarations) {
    std::string css;
    for (const auto& [name, value] : declarations) {
        css += name;
        css += ':';
        css += value;
        css += ';';
    }
    return css;
}

std::optional<std::string> get_theme_colour(const CXlsxWorkbook& workbook, std::int64_t index) {
    // The index comes from the document; this check keeps it within the name table.
    if (index < 0 || index >= static_cast<std::int64_t>(std::size(kThemeColourNames)))
        return std::nullopt;
    const DML_COLOR_SCHEME* scheme = find_first_item<0>(workbook.theme.items);
    if (scheme == nullptr)
        return std::nullopt;
    const auto found = scheme->colors.find(kThemeColourNames[index]);
    // Callers put the digits straight into CSS or into the tint calculation, so anything but six
    // hex digits counts as no colour.
    if (found == scheme->colors.end() || found->second.size() != 6 || !is_hex(found->second))
        return std::nullopt;
    return std::string(found->second);
}

// Converts to hue, saturation and lightness, moves only the lightness, and converts back. For
// "ff0000" and a tint of 0.5 the lightness goes from 50 to 75, p is 0.5 and q is 1, which gives
// "ff7f7f". Expects six hex digits without "#".
std::string apply_tint(std::string_view hex, double tint) {
    unsigned rgb = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    const double r = (rgb >> 16 & 0xFF) / 255.0;
    const double g = (rgb >> 8 & 0xFF) / 255.0;
    const double b = (rgb & 0xFF) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    double lightness = (high + low) / 2 * 100;
    double saturation = 0;
    double hue = 0;
    // Greys have no range to divide by, so they keep hue and saturation at 0 and take the short
    // path below.
    if (high != low) {
        const double range = high - low;
        saturation = (lightness < 50 ? range / (high + low) : range / (2 - high - low)) * 100;
        if (high == r)
            hue = (g - b) / range;
        else if (high == g)
            hue = (b - r) / range + 2;
        else
            hue = (r - g) / range + 4;
        // When red is highest and blue exceeds green the hue is negative. Adding 360 first is
        // needed because fmod keeps the sign.
        hue = std::fmod(hue * 60 + 360, 360);
    }
    // A negative tint scales the lightness towards 0, a positive one covers that share of the way
    // to 100: from 50, -0.25 gives 37.5 and 0.25 gives 62.5.
    lightness = tint < 0 ? lightness * (1 + tint) : lightness * (1 - tint) + 100 * tint;
    // A tint outside -1 to 1 would overshoot the range.
    lightness = std::clamp(lightness, 0.0, 100.0);
    double channels[3];
    if (saturation == 0) {
        channels[0] = channels[1] = channels[2] = lightness * 2.55;
    } else {
        const double l = lightness / 100;
        const double s = saturation / 100;
        const double h = hue / 360;
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        channels[0] = hue_to_channel(p, q, h + 1.0 / 3) * 255;
        channels[1] = hue_to_channel(p, q, h) * 255;
        channels[2] = hue_to_channel(p, q, h - 1.0 / 3) * 255;
    }
    char text[7];
    // The casts drop the fraction, so 127.5 becomes 7f. Clamping keeps each channel at two digits,
    // which the buffer of seven relies on.
    std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned>(std::clamp(channels[0], 0.0, 255.0)),
                  static_cast<unsigned>(std::clamp(channels[1], 0.0, 255.0)),
                  static_cast<unsigned>(std::clamp(channels[2], 0.0, 255.0)));
    return text;
}

// The first attribute present decides, in the order rgb, indexed, theme. If its value is unusable
// the result is empty, and the later attributes aren't tried. An empty string means no colour.
std::string get_colour_css(const XLSX_COLOUR_CONTEXT& context, const XML_NODE& colour) {
    if (const std::optional<std::string> rgb = attribute_text(colour, "rgb")) {
        const std::optional<std::string> digits = rgb_digits(*rgb);
        return digits ? "#" + *digits : std::string();
    }
    if (const std::optional<std::string> indexed = attribute_text(colour, "indexed")) {
        const std::optional<std::uint32_t> index = parse_style_index(*indexed);
        if (!index || *index > 65)
            return {};
        if (*index < kIndexedPalette.size())
            return hex_colour(kIndexedPalette[*index]);
        // Only 64 and 65 get here, as the palette ends at 63 and larger indexes were turned away
        // above.
        return hex_colour(*index == 64 ? context.system.button_face : context.system.window);
    }
    const std::optional<std::string> theme = attribute_text(colour, "theme");
    // A context may come without a workbook; only theme colours need one.
    if (!theme || context.workbook == nullptr)
        return {};
    const std::optional<std::uint32_t> index = parse_style_index(*theme);
    const std::optional<std::string> digits = index ? get_theme_colour(*context.workbook, *index) : std::nullopt;
    if (!digits)
        return {};
    if (const std::optional<std::string> tint = attribute_text(colour, "tint")) {
        // A tint that doesn't parse or isn't finite is ignored, and the plain theme colour is
        // used.
        if (const std::optional<double> amount = parse_double(*tint); amount && std::isfinite(*amount))
            return "#" + apply_tint(*digits, *amount);
    }
    return "#" + *digits;
}

// None means that the fill isn't solid or has no pattern. A solid fill always gives a result, in
// which a colour that is absent or can't be resolved is empty.
std::optional<XLSX_FILL_COLOURS> get_solid_fill_colours(const XLSX_COLOUR_CONTEXT& context, const XLSX_FILL& fill) {
    if (fill.pattern_fills.empty())
        return std::nullopt;
    const XML_NODE& pattern = *fill.pattern_fills.front().node;
    // A missing "patternType" compares unequal too, so it doesn't count as solid.
    if (attribute_text(pattern, "patternType") != "solid")
        return std::nullopt;
    XLSX_FILL_COLOURS colours;
    if (const XML_NODE* foreground = find_xml_child(pattern, "fgColor"))
        colours.foreground = get_colour_css(context, *foreground);
    if (const XML_NODE* background = find_xml_child(pattern, "bgColor"))
        colours.background = get_colour_css(context, *background);
    return colours;
}

std::string css_font_family(std::string_view name) {
    std::string css = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
        if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '-' || c == '_') {
            css += c;
            continue;
        }
        char escape[8];
        // The space ends the escape; without it a following hex digit would be read as part of the
        // code. The name A"B becomes "A\22 B".
        std::snprintf(escape, sizeof escape, "\\%x ", static_cast<unsigned>(byte));
        css += escape;
    }
    return css + "\"";
}

// Adds the CSS of one run property to the declarations. A property that is off or not understood
// adds nothing and doesn't remove what an earlier element set.
void apply_run_property_css(CSS_DECLARATIONS& declarations, const XLSX_COLOUR_CONTEXT& context, const XML_NODE& element) {
    const std::string_view name = element.name;
    const std::optional<std::string> value = attribute_text(element, "val");
    // Attributes without "val" make the element meaningless here, except for a colour, which is
    // described by other attributes.
    if (!element.attributes.empty() && !value && name != "color")
        return;
    if (name == "b") {
        if (is_on(element))
            declarations["font-weight"] = "bold";
    } else if (name == "i") {
        if (is_on(element))
            declarations["font-style"] = "italic";
    } else if (name == "u") {
        // The value of "u" is normally an underline style, not a switch, so "single" is accepted
        // next to the on values.
        if (is_on(element) || value == "single")
            declarations["text-decoration"] = "underline";
    } else if (name == "sz") {
        if (const std::optional<std::string> size = value ? css_number(*value) : std::nullopt)
            declarations["font-size"] = *size + "pt";
    } else if (name == "color") {
        const std::optional<std::string> indexed = attribute_text(element, "indexed");
        // In text, index 64 is black, whereas the general lookup would give the button face
        // colour. An "rgb" attribute still takes precedence.
        std::string colour = indexed == "64" && !first_xml_attribute(element, "rgb") ? "#000000"
                                                                                     : get_colour_css(context, element);
        if (!colour.empty())
            declarations["color"] = std::move(colour);
    } else if (name == "strike") {
        // Anything but an explicit "false" or "0" counts as on. Underline uses the same CSS
        // property, so of the two the later element wins.
        if (!value || (*value != "false" && *value != "0"))
            declarations["text-decoration"] = "line-through";
    } else if (name == "vertAlign") {
        if (value == "subscript")
            declarations["vertical-align"] = "sub";
        else if (value == "superscript")
            declarations["vertical-align"] = "super";
    }
}

// Only the address of the workbook is kept, so it must outlive the builder.
CXlsxCssBuilder::CXlsxCssBuilder(const CXlsxWorkbook& workbook, const XLSX_SYSTEM_COLOURS& system)
    : colours_{&workbook, system} {}

// Collects the CSS of one cell format by following its indexes into the font, border and fill
// tables. An index that is missing, unreadable or past the end of its table skips that part. The
// alignment comes last, so its vertical value replaces a subscript or superscript set by the font.
CSS_DECLARATIONS CXlsxCssBuilder::cell_format_declarations(const XML_NODE& format) const {
    const CXlsxWorkbook& workbook = *colours_.workbook;
    CSS_DECLARATIONS declarations;
    const auto index_of = [&](std::string_view attribute) -> std::optional<std::uint32_t> {
        const std::optional<std::string> text = attribute_text(format, attribute);
        return text ? parse_style_index(*text) : std::nullopt;
    };
    const XLSX_FONTS* fonts = workbook.styles.find_item<XLSX_FONTS_ITEM>();
    if (const auto font = index_of("fontId"); font && fonts != nullptr && *font < fonts->fonts.size()) {
        for (const XML_NODE& child : fonts->fonts[*font].node->children) {
            if (!child.is_element())
                continue;
            if (child.name == "name") {
                if (const std::optional<std::string> family = attribute_text(child, "val"))
                    declarations["font-family"] = css_font_family(*family);
            } else {
                apply_run_property_css(declarations, colours_, child);
            }
        }
    }
    const std::optional<std::string> apply_border = attribute_text(format, "applyBorder");
    const XLSX_BORDERS* borders = workbook.styles.find_item<XLSX_BORDERS_ITEM>();
    // Borders count only if the format switches them on; fonts and fills are used without such a
    // test.
    if (const auto border = index_of("borderId");
        (apply_border == "true" || apply_border == "1") && border && borders != nullptr && *border < borders->borders.size()) {
        for (const XML_NODE_GROUP& side : borders->borders[*border].sides) {
            const std::string_view name = side.node->name;
            if (name != "left" && name != "right" && name != "top" && name != "bottom")
                continue;
            std::string value;
            if (const std::optional<std::string> style = attribute_text(*side.node, "style")) {
                const std::string_view css = find_border_style(*style);
                if (!css.empty())
                    value = css;
                else if (is_one_of(*style, kPlainBorderStyles))
                    value = *style;
                // "none" is dropped, so that a side without style and colour gets no declaration
                // at all.
                if (value == "none")
                    value.clear();
            }
            const XML_NODE* colour = find_xml_child(*side.node, "color");
            const std::optional<std::string> rgb = colour != nullptr ? attribute_text(*colour, "rgb") : std::nullopt;
            // Only rgb colours are used for borders. The style "dashed" with the colour "FF112233"
            // gives "dashed #112233".
            if (const std::optional<std::string> digits = rgb ? rgb_digits(*rgb) : std::nullopt)
                value += (value.empty() ? "#" : " #") + *digits;
            if (!value.empty())
                declarations["border-" + std::string(name)] = std::move(value);
        }
    }
    const XLSX_FILLS* fills = workbook.styles.find_item<XLSX_FILLS_ITEM>();
    if (const auto fill = index_of("fillId"); fill && fills != nullptr && *fill < fills->fills.size()) {
        const std::optional<XLSX_FILL_COLOURS> solid = get_solid_fill_colours(colours_, fills->fills[*fill]);
        // In a solid fill the visible colour is the pattern's foreground, hence it becomes the CSS
        // background.
        if (solid && !solid->foreground.empty())
            declarations["background-color"] = solid->foreground;
    }
    if (const XML_NODE* alignment = find_xml_child(format, "alignment")) {
        const std::optional<std::string> horizontal = attribute_text(*alignment, "horizontal");
        if (horizontal && is_one_of(*horizontal, kHorizontalAlignments))
            declarations["text-align"] = *horizontal;
        const std::optional<std::string> vertical = attribute_text(*alignment, "vertical");
        // CSS calls this "middle"; "center" isn't a value of vertical-align.
        if (vertical == "center")
            declarations["vertical-align"] = "middle";
        else if (vertical && is_one_of(*vertical, kVerticalAlignments))
            declarations["vertical-align"] = *vertical;
    }
    return declarations;
}

void CXlsxCssBuilder::build_cell_format_rules() {
    const XLSX_CELL_XFS* formats = colours_.workbook->styles.find_item<XLSX_CELL_XFS_ITEM>();
    if (formats == nullptr)
        return;
    for (std::size_t n = 0; n < formats->formats.size(); ++n) {
        CSS_DECLARATIONS declarations = cell_format_declarations(*formats->formats[n].node);
        // The class number is the position in the format list. Formats without declarations get no
        // rule but still count, so the numbers of the others don't shift.
        if (!declarations.empty())
            rules_[".xlsx td.cf" + std::to_string(n)] = std::move(declarations);
    }
}

// Writes the rules collected so far, so the cell format rules must be built first to appear in the
// text.
std::string CXlsxCssBuilder::write_css_rules() const {
    std::string css;
    for (const auto& [selector, declarations] : rules_) {
        css += selector;
        css += "{\n";
        css += join_declarations(declarations);
        css += "}\n";
    }
    return css;
}

}  // namespace qelt

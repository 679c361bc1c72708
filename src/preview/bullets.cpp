// The bullet writer of slide paragraphs: a character bullet is an empty span whose glyph a CSS
// rule of the page supplies, an automatic number an empty span counted by a CSS counter of its
// shape, a picture bullet an image inside a span.

#include "preview/bullets.h"

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/list_styles.h"
#include "preview/number_text.h"
#include "preview/shape_transform.h"
#include "preview/slide_colors.h"
#include "preview/svg_generator.h"
#include "preview/symbol_font_map.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qelt {

namespace {

enum class BulletKind { none, character, number, picture };

// What one level element says of its bullet.
struct BULLET_SOURCE {
    std::optional<std::string_view> character;  // "a:buChar" "char"
    std::optional<std::string_view> number_type;  // "a:buAutoNum" "type"
    const XML_NODE* picture = nullptr;            // "a:buBlip"

    // True exactly when kind() is not `none`; the search through the levels uses it to decide
    // whether to go on.
    bool found() const { return character || number_type || picture; }
    // If an element names several bullets, a picture wins over a number and a number over a
    // character.
    BulletKind kind() const {
        if (picture) return BulletKind::picture;
        if (number_type) return BulletKind::number;
        if (character) return BulletKind::character;
        return BulletKind::none;
    }
};

BULLET_SOURCE read_bullet_source(const XML_NODE* level) {
    return {attribute_text(find_xml_path(level, {"a:buChar"}), "char"),
            attribute_text(find_xml_path(level, {"a:buAutoNum"}), "type"), find_xml_path(level, {"a:buBlip"})};
}

bool has_no_bullet(const XML_NODE* level) { return find_xml_path(level, {"a:buNone"}) != nullptr; }

// "{}px" of a bullet size: points from "a:buSzPts", else a percentage of the first run's size
// from "a:buSzPct".
std::optional<std::string> bullet_size(const XML_NODE* level, std::string_view run_size) {
    // The value is in hundredths and the fraction is cut off: 1850 gives 18.5 and then "18px".
    if (const auto points = attribute_int(find_xml_path(level, {"a:buSzPts"}), "val"))
        return decimal_text(static_cast<std::int64_t>(*points / 100.0)) + "px";
    // Here 100000 means the full run size: 75000 with a run size of 25 gives 18.75, cut to "18px".
    // A run size that is not a number, such as "inherit", counts as 0.
    if (const auto percent = attribute_int(find_xml_path(level, {"a:buSzPct"}), "val")) {
        const double size = *percent / 100000.0 * parse_int32(run_size).value_or(0);
        return decimal_text(static_cast<std::int64_t>(size)) + "px";
    }
    return std::nullopt;
}

// The order of the list is the order of precedence: the first element that has the attribute
// supplies the value.
std::optional<std::string_view> first_attribute(std::initializer_list<const XML_NODE*> elements,
                                                std::string_view name) {
    for (const XML_NODE* element : elements)
        if (const auto value = attribute_text(element, name)) return value;
    return std::nullopt;
}

std::optional<std::int32_t> first_int_attribute(std::initializer_list<const XML_NODE*> elements,
                                                std::string_view name) {
    // The first element with the attribute decides alone. If its text is not a number the result
    // is empty, and later elements are not tried.
    const auto text = first_attribute(elements, name);
    return text ? parse_int32(*text) : std::nullopt;
}

// The paragraph's margins around the bullet, read from the defining element first.
struct BULLET_MARGINS {
    bool rtl = false;
    std::int32_t padding_px = 0;
    std::string left;   // the left-margin declaration
    std::string right;  // the right-margin declaration
};

// Turns the margins and the indent into padding declarations. Each value is looked up on its own,
// so the margin may come from the defining element and the indent from the master. Without a
// defining element there is no padding at all.
BULLET_MARGINS read_margins(const XML_NODE* defining, const LEVEL_PROPERTIES& levels, std::string_view kind) {
    BULLET_MARGINS margins;
    if (!defining) return margins;
    // For plain shapes the master has no say in the direction, though it still supplies indent and
    // margins below.
    const XML_NODE* master = kind == "shape" ? nullptr : levels.master;
    margins.rtl = first_attribute({defining, levels.layout, master}, "rtl") == "1";
    const std::int64_t indent = emu_to_whole_pixels(first_int_attribute({defining, levels.layout, levels.master}, "indent").value_or(0));
    const auto left = first_attribute({defining, levels.layout, levels.master}, "marL");
    if (left) {
        // The indent is added to the margin, and a hanging indent is negative: a margin of 48 px
        // with an indent of -24 px leaves 24 px, while -60 px would give -12 and is raised to 0,
        // as CSS padding cannot be negative.
        const std::int64_t padding = std::max<std::int64_t>(0, emu_to_whole_pixels(parse_int32(*left).value_or(0)) + indent);
        margins.padding_px = static_cast<std::int32_t>(padding);
        // In right-to-left text the sides are swapped, so the left margin becomes padding on the
        // right.
        margins.left = (margins.rtl ? "padding-right:" : "padding-left:") + decimal_text(padding) + "px;";
    }
    // Once a left margin was found, the right one is taken from the defining element only;
    // otherwise it is searched through the layout and the master too. It never changes padding_px.
    const auto right = left ? attribute_text(defining, "marR") : first_attribute({defining, levels.layout, levels.master}, "marR");
    if (right) {
        const std::int64_t padding = std::max<std::int64_t>(0, emu_to_whole_pixels(parse_int32(*right).value_or(0)) + indent);
        margins.right = (margins.rtl ? "padding-left:" : "padding-right:") + decimal_text(padding) + "px;";
    }
    return margins;
}

// Builds the CSS for the glyph's paint. A solid fill is a plain colour with its effects as a text
// shadow; other paint is a background clipped to the glyph, which shows only because the text
// colour is transparent. The stroke is added in every case.
std::string character_paint(const CSvgGenerator::CTextFill& paint) {
    std::string style;
    if (paint.is_solid()) {
        style += "color:#" + static_cast<const CSvgGenerator::CSolidFill&>(*paint.fill).color + ";";
        if (!paint.effects.empty() && paint.effects != ";") style += "text-shadow:" + paint.effects + ";";
    } else if (paint.is_painted()) {
        style += paint.fill->to_css() + "-webkit-background-clip: text; background-clip: text; color: transparent;";
    }
    if (!paint.stroke.empty()) style += "-webkit-text-stroke: " + paint.stroke + ";";
    if (!paint.is_solid() && !paint.effects.empty()) style += "filter: " + paint.effects + ";";
    return style;
}

// The glyphs that symbol fonts put at these characters, whatever the typeface says.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 5> kFixedGlyphs{{
    {"\xC2\xA7", 0x25A0},  // §
    {"\xC3\x98", 0x2B9A},  // Ø
    {"\xC3\xBC", 0x2714},  // ü
    {"q", 0x2751},
    {"v", 0x2756},
}};

// Maps the first character of the text through the table of the given typeface. The tables have
// 16-bit keys, so a code from 0x10000 up is turned away before the cast could cut it down to a
// wrong key.
std::optional<std::uint32_t> symbol_glyph(std::string_view typeface, const std::string& character) {
    std::uint32_t code = 0;
    if (decode_utf8_char(character.c_str(), code) == 0 || code >= 0x10000) return std::nullopt;
    const auto& fonts = symbol_font_map();
    const auto font = fonts.find(typeface);
    if (font == fonts.end()) return std::nullopt;
    const auto glyph = font->second.find(static_cast<std::uint16_t>(code));
    if (glyph == font->second.end()) return std::nullopt;
    return glyph->second;
}

}  // namespace

std::string bullet_character(std::optional<std::string_view> typeface, std::optional<std::string_view> character) {
    if (!character) return {};
    const std::string text(*character);
    std::optional<std::uint32_t> code;
    // Compares the whole text, so "q" becomes U+2751 but "qq" does not. These replacements come
    // before the typeface table and work without a typeface.
    for (const auto& [glyph, replacement] : kFixedGlyphs)
        if (text == glyph) code = replacement;
    if (!code && typeface) code = symbol_glyph(*typeface, text);
    // With no mapping the text is kept as it came, whatever its length; a mapped text shrinks to a
    // single glyph.
    if (!code) return xml_escape(text);
    std::string encoded;
    append_utf8(encoded, *code);
    return xml_escape(encoded);
}

// Works in stages: find the element that defines the bullet, then its margins, colour and size,
// each with its own fallbacks, and finally write the span for its kind. An empty result means the
// paragraph shows no bullet.
CSvgGenerator::BulletResult CSvgGenerator::render_bullet(const TEXT_CONTEXT& text, const DML_PARAGRAPH& paragraph) {
    const DML_RUN* first_run = nullptr;
    for (const DML_PARAGRAPH_ITEM& item : paragraph.items) {
        // Index 0 of the item variant is the run, so other items are passed over. The first run
        // lends the bullet its paint and size, and a paragraph without one gets no bullet.
        first_run = std::get_if<0>(&item);
        if (first_run) break;
    }
    if (!first_run) return {};
    const XML_NODE* properties = find_xml_child(*paragraph.node, "a:pPr");
    // An explicit "no bullet" on the paragraph ends the search before an inherited bullet could be
    // found.
    if (has_no_bullet(properties)) return {};
    const std::int64_t level = paragraph_level(*paragraph.node);
    const std::string key = level_key(level);

    CTextFill run_paint;
    run_paint.resolve(text, first_run->node, level);
    const std::string run_size = get_font_size(text.part, *first_run->node, text.body.node, level, text.kind);

    const LEVEL_PROPERTIES levels = find_level_properties(text.part, *paragraph.node, text.idx(), text.kind);
    BULLET_SOURCE source = read_bullet_source(properties);
    // Remembers which element supplied the bullet, because the margins, the typeface and the
    // numbering class are read from that same element later.
    const XML_NODE* defining = properties;
    if (!source.found()) {
        const XML_NODE* list_level = find_xml_path(text.list_style(), {key});
        // Goes from the nearest level to the farthest: the text's own list style, the layout, then
        // the master. A level that says "no bullet" hides bullets farther out, while one that says
        // nothing is skipped.
        for (const XML_NODE* level_element : {list_level, levels.layout, levels.master}) {
            if (!level_element) continue;
            if (has_no_bullet(level_element)) return {};
            source = read_bullet_source(level_element);
            if (!source.found()) continue;
            defining = level_element;
            break;
        }
    }
    const BULLET_MARGINS margins = read_margins(defining, levels, text.kind);

    // The colour is searched separately from the bullet, so a paragraph may recolour a bullet it
    // inherits. The shape's font reference is the last source.
    const XML_NODE* color_element = find_xml_path(properties, {"a:buClr"});
    if (!color_element) color_element = find_xml_path(text.list_style(), {key, "a:buClr"});
    if (!color_element) color_element = find_xml_path(levels.layout, {"a:buClr"});
    if (!color_element) color_element = find_xml_path(levels.master, {"a:buClr"});
    const XML_NODE* color_source = color_element ? color_element : text.font_reference;
    CTextFill own_paint;
    // If the colour cannot be resolved, own_paint stays without a fill and the run's paint is used
    // below.
    if (const auto color = color_source ? resolve_color(text.part, *color_source, {}) : std::nullopt)
        own_paint.set_fill(std::make_unique<CSolidFill>(*color, std::nullopt));
    // One paint is taken as a whole: with a colour of its own the bullet does not take over the
    // run's stroke or effects.
    const CTextFill& paint = own_paint.fill ? own_paint : run_paint;

    std::optional<std::string> own_size = bullet_size(properties, run_size);
    if (!own_size) own_size = bullet_size(levels.layout, run_size);
    if (!own_size) own_size = bullet_size(levels.master, run_size);
    const std::string size = own_size.value_or(run_size);
    BulletResult result;
    // "inherit" has no number, so callers get 0, while the markup still carries the word itself.
    result.size_px = size == "inherit" ? 0 : parse_int32(size).value_or(0);
    result.padding_px = margins.padding_px;
    const std::string paddings = margins.left + margins.right;

    switch (source.kind()) {
    case BulletKind::character: {
        // Read from the defining element, since a character inherited from a master belongs to the
        // font named there.
        const auto typeface = attribute_text(find_xml_path(defining, {"a:buFont"}), "typeface");
        const std::optional<std::string> character =
            source.character ? std::optional<std::string>(decode_xml_string(*source.character, true)) : std::nullopt;
        // The complete style text is what the class pool is asked with, and the glyph is part of
        // it as CSS content. The line height is half the size: 24 gives 12px.
        const std::string style = paddings + "font-size:" + size + ";" + character_paint(paint) +
                                  "line-height: " + decimal_text(result.size_px / 2) + "px;" + "content: '" +
                                  bullet_character(typeface, character) + " ';";
        result.html = "<span class='" + class_pool.get_bullet_class(style) + "'></span>";
        break;
    }
    case BulletKind::number: {
        // The span stays empty because a CSS counter draws the number. The scheme and the level
        // travel as data attributes, and only a solid paint gives a colour here.
        result.html = "<span style='height: 100%;" + paddings;
        if (paint.is_solid()) result.html += "color:#" + static_cast<const CSolidFill&>(*paint.fill).color + ";";
        result.html += "font-size:" + size + ";" +
                       (margins.rtl ? "white-space: nowrap; direction: rtl;" : "white-space: nowrap; direction: ltr;") +
                       "' data-bulltname = '" + xml_escape(decode_xml_string(*source.number_type, true)) +
                       "' data-bulltlvl = '" + decimal_text(level) + "' class='numeric-bullet-style " +
                       class_pool.get_numbering_class(text.shape, defining) + "'></span>";
        break;
    }
    case BulletKind::picture: {
        const auto embed = attribute_text(find_xml_path(source.picture, {"a:blip"}), "r:embed");
        // Media are keyed by the kind "image" and the relationship id. A missing id is turned into
        // end(), so both failures share the fallback below.
        const auto target = embed ? text.part.media.find({"image", std::string(*embed)}) : text.part.media.end();
        if (target == text.part.media.end()) {
            // A picture that cannot be found is replaced by the character U+2023, so the paragraph
            // still shows a bullet.
            result.html = "<span class='" +
                          class_pool.get_bullet_class("height: 100%;" + paddings + "content: '\xE2\x80\xA3 ';") +
                          "'></span>";
            break;
        }
        // The package part's name: the page's storage serves pictures by it.
        result.html = "<span style='height: 100%;" + paddings + "width:" + size + ";'><img src='" +
                      xml_escape(target->second) + "' style='width: 100%;'/>  </span>";
        break;
    }
    case BulletKind::none:
        // Leaves the markup empty, though the size and padding are already filled in.
        break;
    }
    return result;
}

}  // namespace qelt

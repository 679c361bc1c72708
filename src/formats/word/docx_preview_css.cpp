/*
 * Translates parsed Word formatting elements into CSS for the preview. One group of functions
 * fills a CSS_PROPERTIES map, in which a later value replaces an earlier one of the same name. The
 * make_ functions return attribute text that starts with a space and can follow a tag name
 * directly, or an empty string when there is nothing to say. Both share the same converters for
 * measures, colours and borders. make_paragraph_attributes also records in the style sheet which
 * classes it has used.
 */
#include "formats/word/docx_preview_css.h"

#include <variant>

#include "formats/word/docx_preview_style_sheet.h"
#include "office/xml_text.h"
#include "preview/number_text.h"

namespace qelt {

namespace {

struct MEASURE_UNIT {
    double factor;
    std::string_view unit;
};

// Gives the factor that turns a Word measure into its CSS unit: 240 twips are 12pt, 24 half points
// are 12pt, 4 eighths are 0.5pt, and 5000 fiftieths of a percent are 100%.
MEASURE_UNIT measure_unit(MEASURE_KIND kind) {
    switch (kind) {
    case MEASURE_KIND::twips: return {0.05, "pt"};
    case MEASURE_KIND::half_points: return {0.5, "pt"};
    case MEASURE_KIND::eighths_of_point: return {0.125, "pt"};
    case MEASURE_KIND::fiftieths_of_percent: return {0.02, "%"};
    }
    // Reached for a value outside the enumeration; the number then stays as it is and gets no
    // unit.
    return {1.0, ""};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no hex digit, which callers test by sign.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A missing value does not count as off, because a bare "w:b" element switches the property on.
bool is_switched_off(std::optional<std::string_view> value) { return value && (*value == "0" || *value == "false"); }

std::string points(double value) { return fixed_text(value, 2) + "pt"; }

// Start is treated as left and end as right, whatever the text direction. Other sides, such as
// "w:insideH", give null and are skipped by the callers.
const char* border_property(std::string_view side) {
    if (side == "w:left" || side == "w:start") return "border-left";
    if (side == "w:right" || side == "w:end") return "border-right";
    if (side == "w:top") return "border-top";
    if (side == "w:bottom") return "border-bottom";
    return nullptr;
}

// The CSS value of one border element: "none", or width, " solid " and the colour.
std::string border_value(const XML_NODE& border) {
    const std::optional<std::string_view> style = attribute_value(border, "w:val");
    // A border element without "w:val" is treated like "none".
    if (!style || *style == "none" || *style == "nil") return "none";
    const std::optional<std::string_view> size = attribute_value(border, "w:sz");
    // A size of 4 eighths gives 0.5pt; without a size the line is 1px wide. Other line styles,
    // such as double or dashed, are drawn solid too.
    std::string value = size ? convert_measure(*size, MEASURE_KIND::eighths_of_point) : std::string("1px");
    value += " solid ";
    // Without "w:color" the value ends after the line style, and CSS then uses the element's text
    // colour.
    if (const std::optional<std::string_view> color = attribute_value(border, "w:color"))
        value += *color == "auto" ? std::string("black") : hex_color_to_rgb(*color);
    return value;
}

// Lets through the three keywords that mean the same in CSS. Anything else, a missing value
// included, gives an empty view, which callers take as no alignment.
std::string_view alignment_keyword(std::optional<std::string_view> value) {
    if (value && (*value == "left" || *value == "center" || *value == "right")) return *value;
    return {};
}

// Appends in call order and does not look for an earlier declaration of the same name; in CSS the
// last one wins.
void append_declaration(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append(";");
}

// The elements of a property group, without the text nodes between them.
template <typename Visit>
void for_each_element(const XML_NODE_GROUP& group, Visit visit) {
    for (const XML_NODE* child : group.children)
        if (child != nullptr && child->is_element()) visit(*child);
}

void cell_width(std::string& style, const XML_NODE& width) {
    const std::optional<std::string_view> value = attribute_value(width, "w:w");
    const std::optional<std::string_view> type = attribute_value(width, "w:type");
    // Widths of type "auto" or "pct" are not in twips, so they are left out. A missing type is
    // read as twips: 1440 gives 72pt.
    if (value && !(type && (*type == "auto" || *type == "pct")))
        append_declaration(style, "width", convert_measure(*value, MEASURE_KIND::twips));
}

// Renames the two values that CSS spells differently; "top" and "bottom" pass through unchanged.
std::string_view vertical_align(std::string_view value) {
    if (value == "auto") return "baseline";
    if (value == "center") return "middle";
    return value;
}

}  // namespace

// Keeps an absent attribute (nullopt) apart from an empty one. The view points into the node, so
// it must not outlive the XML tree.
std::optional<std::string_view> attribute_value(const XML_NODE& element, std::string_view name) {
    const XML_ATTRIBUTE* attribute = find_first_attribute(element, name);
    if (attribute == nullptr) return std::nullopt;
    return attribute->value;
}

// The attributes built here stand in single quotes, so a quote inside a font name or style id
// would end the attribute early if it were left as it is.
std::string escape_attribute_quotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\'')
            out += "&apos;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string convert_measure(std::string_view text, MEASURE_KIND kind) {
    // Text that does not end in a digit is taken to carry its own unit, such as "2cm" or "50%",
    // and is returned unchanged. So is text that does not parse as an integer. A plain "1440" in
    // twips becomes 1440 * 0.05 = 72pt.
    if (text.empty() || !is_digit(text.back())) return std::string(text);
    const std::optional<std::int32_t> value = parse_int32(text);
    if (!value) return std::string(text);
    const MEASURE_UNIT unit = measure_unit(kind);
    return fixed_text(*value * unit.factor, 2) + std::string(unit.unit);
}

// Adds "#" to three or six hex digits, so "FF0000" becomes "#FF0000". Colour names such as
// "yellow" come back unchanged, and "auto" takes the default, which depends on whether the caller
// colours text or a background.
std::string normalize_color(std::string_view text, std::string_view default_color) {
    if (text == "auto") return std::string(default_color);
    if (text.size() != 3 && text.size() != 6) return std::string(text);
    for (const char c : text)
        if (hex_digit_value(c) < 0) return std::string(text);
    return "#" + std::string(text);
}

// Reads the digits from the right, so the last two are always blue: "FF8000" gives 0xFF8000 and
// "rgb(255,128,0)". Shorter text is filled with zeros on the left, and with eight digits the first
// two are masked away.
std::string hex_color_to_rgb(std::string_view text) {
    std::uint32_t value = 0;
    // Characters beyond the eighth from the end shift out of the 32 bits.
    const std::size_t count = std::min<std::size_t>(text.size(), 8);
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hex_digit_value(text[text.size() - 1 - i]);
        // Characters that are no hex digits come back as -1 and count as 0, as a zero digit sets
        // no bits either.
        if (digit > 0) value |= static_cast<std::uint32_t>(digit) << (4 * i);
    }
    std::string out = "rgb(";
    append_decimal(out, (value >> 16) & 0xFF);
    out += ',';
    append_decimal(out, (value >> 8) & 0xFF);
    out += ',';
    append_decimal(out, value & 0xFF);
    out += ')';
    return out;
}

// Returns a whole number without a unit: "10pt" gives 10 * 1.2 = 12. Text without the "pt" ending
// is returned as it is; nullopt means that the part before "pt" is no number.
std::optional<std::string> points_to_pixels(std::string_view text) {
    if (text.size() < 2 || !text.ends_with("pt")) return std::string(text);
    const std::optional<double> value = parse_double(text.substr(0, text.size() - 2));
    if (!value) return std::nullopt;
    return fixed_text(*value * 1.2, 0);
}

// Maps the Word names that CSS does not use in the same way; "center" and other values pass
// through.
std::string justification_to_text_align(std::string_view value) {
    if (value == "start") return "left";
    if (value == "end") return "right";
    if (value == "both") return "justify";
    return std::string(value);
}

void paragraph_properties_to_css(CSS_PROPERTIES& css, const DOCX_PARAGRAPH_PROPERTIES& properties) {
    for (const DOCX_PARAGRAPH_PROPERTIES_ITEM& item : properties.items) {
        // Alternative 1 holds the run properties nested in the paragraph's, which go into the same
        // map. Alternative 0 is a single element, and the remaining kinds have no effect here.
        if (item.index() == 1) {
            for_each_element(std::get<1>(item), [&](const XML_NODE& child) { run_property_to_css(css, child); });
            continue;
        }
        if (item.index() != 0) continue;
        const XML_NODE& element = *std::get<0>(item);
        if (element.name == "w:spacing") {
            spacing_to_css(css, element);
        } else if (element.name == "w:ind") {
            indentation_to_css(css, element);
        } else if (element.name == "w:jc") {
            if (const auto value = attribute_value(element, "w:val"))
                css["text-align"] = justification_to_text_align(*value);
        } else if (element.name == "w:pBdr") {
            borders_to_css(css, element);
        } else if (element.name == "w:framePr") {
            if (const std::string_view align = alignment_keyword(attribute_value(element, "w:xAlign")); !align.empty())
                css["text-align"] = std::string(align);
        }
    }
}

void run_property_to_css(CSS_PROPERTIES& css, const XML_NODE& element) {
    const std::string_view name = element.name;
    const std::optional<std::string_view> value = attribute_value(element, "w:val");
    if (name == "w:b") {
        // Bold that is switched off is written out as "normal", so it can override bold that comes
        // from a class or a parent element.
        css["font-weight"] = is_switched_off(value) ? "normal" : "bold";
    } else if (name == "w:i") {
        if (!is_switched_off(value)) css["font-style"] = "italic";
    } else if (name == "w:u") {
        if (!(value && *value == "none")) css["text-decoration"] = "underline";
    } else if (name == "w:sz") {
        if (!value) return;
        const std::string size = convert_measure(*value, MEASURE_KIND::half_points);
        css["font-size"] = size;
        // A block without text keeps this height, so an empty paragraph does not collapse. Inline
        // elements ignore min-height.
        css["min-height"] = size;
    } else if (name == "w:color") {
        if (value) css["color"] = normalize_color(*value, "black");
    } else if (name == "w:rFonts") {
        const std::optional<std::string_view> ascii = attribute_value(element, "w:ascii");
        if (!ascii) return;
        std::string family(*ascii);
        // The theme font follows the named one as a fallback: "Calibri" with theme "minorHAnsi"
        // gives "Calibri, var(--docx-minorHAnsi-font)". The page has to define that variable, as
        // CSS drops the whole font-family when a variable in it is undefined.
        if (const auto theme = attribute_value(element, "w:asciiTheme"))
            family += ", var(--docx-" + std::string(*theme) + "-font)";
        css["font-family"] = family;
    } else if (name == "w:vertAlign") {
        // Comparing the optional directly covers a missing value, which equals neither text.
        // "baseline" writes nothing.
        if (value == "subscript")
            css["vertical-align"] = "sub";
        else if (value == "superscript")
            css["vertical-align"] = "super";
    } else if (name == "w:highlight") {
        if (value) css["background"] = normalize_color(*value, "black");
    }
}

void spacing_to_css(CSS_PROPERTIES& css, const XML_NODE& spacing) {
    if (const auto before = attribute_value(spacing, "w:before"))
        css["margin-top"] = convert_measure(*before, MEASURE_KIND::twips);
    if (const auto after = attribute_value(spacing, "w:after"))
        css["margin-bottom"] = convert_measure(*after, MEASURE_KIND::twips);
    // The line value is parsed but not yet converted, because its unit depends on the rule read
    // next. The margins above are already set when a missing or unreadable line value returns
    // early.
    const std::optional<std::string_view> line_text = attribute_value(spacing, "w:line");
    if (!line_text) return;
    const std::optional<std::int32_t> line = parse_int32(*line_text);
    if (!line) return;  // a line height that holds no number is left out
    const std::optional<std::string_view> rule = attribute_value(spacing, "w:lineRule");
    if (rule == "auto") {
        // With the "auto" rule the value counts 240ths of a line, so 360 gives a factor of 1.5.
        // The branches below read twentieths of a point, where 360 is 18pt.
        css["line-height"] = fixed_text(*line / 240.0, 2);
    } else if (rule == "atLeast") {
        css["line-height"] = "calc(100% + " + points(*line / 20.0) + ")";
    } else {
        css["min-height"] = points(*line / 20.0);
        css["line-height"] = points(*line / 20.0);
    }
}

// The left and right names win over start and end, which are looked up when the former are absent.
// First-line and hanging indents are not read.
void indentation_to_css(CSS_PROPERTIES& css, const XML_NODE& indentation) {
    auto left = attribute_value(indentation, "w:left");
    if (!left) left = attribute_value(indentation, "w:start");
    auto right = attribute_value(indentation, "w:right");
    if (!right) right = attribute_value(indentation, "w:end");
    if (left) css["margin-left"] = convert_measure(*left, MEASURE_KIND::twips);
    if (right) css["margin-right"] = convert_measure(*right, MEASURE_KIND::twips);
}

void borders_to_css(CSS_PROPERTIES& css, const XML_NODE& borders) {
    // Children that are not one of the four sides, such as "w:between", give a null property and
    // are skipped.
    for (const XML_NODE& child : borders.children)
        if (const char* property = border_property(child.name)) css[property] = border_value(child);
}

// Alternative 1 is the borders element and alternative 0 the group of cell margins; other items
// are passed over. Margin widths are read as twips without a look at their type, so 108 becomes
// 5.4pt.
void table_properties_to_css(CSS_PROPERTIES& css, const DOCX_TABLE_PROPERTIES& properties) {
    static constexpr std::pair<std::string_view, const char*> margins[] = {
        {"w:top", "margin-top"}, {"w:left", "margin-left"}, {"w:bottom", "margin-bottom"}, {"w:right", "margin-right"}};
    for (const DOCX_TABLE_PROPERTIES_ITEM& item : properties.items) {
        if (item.index() == 1) {
            borders_to_css(css, *std::get<1>(item).node);
        } else if (item.index() == 0) {
            for_each_element(std::get<0>(item), [&](const XML_NODE& child) {
                for (const auto& [side, property] : margins) {
                    if (child.name != side) continue;
                    if (const auto width = attribute_value(child, "w:w"))
                        css[property] = convert_measure(*width, MEASURE_KIND::twips);
                }
            });
        }
    }
}

namespace {

// What a body paragraph's own "w:pPr" says about its look.
struct PARAGRAPH_LOOK {
    // The views and pointers refer into the paragraph's XML, so a look must not outlive the
    // properties it was read from.
    std::optional<std::string_view> style_id;
    std::optional<std::string_view> justification;
    std::optional<std::string_view> first_tab;
    std::string_view frame_alignment;
    const XML_NODE* spacing = nullptr;
    const XML_NODE* indentation = nullptr;
    const XML_NODE_GROUP* numbering = nullptr;
};

// The first child element alone decides: a "w:tab" gives its "w:val", and any other element, or
// none at all, gives nullopt.
std::optional<std::string_view> first_tab_kind(const XML_NODE& tabs) {
    for (const XML_NODE& child : tabs.children) {
        if (!child.is_element()) continue;
        if (child.name != "w:tab") return std::nullopt;
        return attribute_value(child, "w:val");
    }
    return std::nullopt;
}

// Collects before anything is written, because the alignment depends on several elements that may
// come in any order. When an element occurs twice, the later one wins.
PARAGRAPH_LOOK read_paragraph_look(const DOCX_PARAGRAPH_PROPERTIES& properties) {
    PARAGRAPH_LOOK look;
    for (const DOCX_PARAGRAPH_PROPERTIES_ITEM& item : properties.items) {
        if (item.index() == 3) {
            look.numbering = &std::get<3>(item);
            continue;
        }
        if (item.index() != 0) continue;
        const XML_NODE& element = *std::get<0>(item);
        if (element.name == "w:pStyle")
            look.style_id = attribute_value(element, "w:val");
        else if (element.name == "w:jc")
            look.justification = attribute_value(element, "w:val");
        else if (element.name == "w:spacing")
            look.spacing = &element;
        else if (element.name == "w:tabs")
            look.first_tab = first_tab_kind(element);
        else if (element.name == "w:ind")
            look.indentation = &element;
        else if (element.name == "w:framePr")
            look.frame_alignment = alignment_keyword(attribute_value(element, "w:xAlign"));
    }
    return look;
}

// "docx-num-" + numId + "-" + ilvl when the numbering names both; empty otherwise.
std::string numbering_class(const XML_NODE_GROUP* numbering) {
    if (numbering == nullptr) return {};
    std::optional<std::string_view> id;
    std::optional<std::string_view> level;
    for_each_element(*numbering, [&](const XML_NODE& child) {
        if (child.name == "w:numId") id = attribute_value(child, "w:val");
        if (child.name == "w:ilvl") level = attribute_value(child, "w:val");
    });
    // Numbering 3 at level 0 gives "docx-num-3-0". With one of the two missing there is no class,
    // even though the numbering group exists.
    if (!id || !level) return {};
    return "docx-num-" + std::string(*id) + "-" + std::string(*level);
}

}  // namespace

std::string make_paragraph_attributes(CDocxStyleSheet& sheet, const DOCX_PARAGRAPH_PROPERTIES& properties) {
    const PARAGRAPH_LOOK look = read_paragraph_look(properties);
    // The kind of the first tab stop takes precedence over the justification: a "center" tab with
    // "left" justification centres the paragraph. The frame alignment is used when both are
    // absent.
    const std::optional<std::string_view> alignment = look.first_tab ? look.first_tab : look.justification;
    if (!look.style_id && !alignment && look.spacing == nullptr && look.indentation == nullptr &&
        look.numbering == nullptr && look.frame_alignment.empty())
        return {};
    std::string classes = numbering_class(look.numbering);
    // Recorded before the style class is joined on, so the sheet gets the bare numbering class.
    // Both sets hold the names before quotes are escaped.
    if (!classes.empty()) sheet.used_numbering_classes.insert(classes);
    if (look.style_id) {
        // The "p" prefix keeps paragraph styles apart from character styles, which
        // make_run_attributes marks with "r". Style "Heading1" becomes class "pHeading1".
        const std::string style_class = "p" + std::string(*look.style_id);
        sheet.used_paragraph_classes.insert(style_class);
        classes += classes.empty() ? style_class : " " + style_class;
    }
    std::string out;
    if (!classes.empty()) out = " class='" + escape_attribute_quotes(classes) + "'";
    if (!alignment && look.spacing == nullptr && look.indentation == nullptr && look.frame_alignment.empty())
        return out;
    CSS_PROPERTIES css;
    if (look.spacing != nullptr) spacing_to_css(css, *look.spacing);
    if (look.indentation != nullptr) indentation_to_css(css, *look.indentation);
    // The frame alignment enters the map just when the line after the loop will not add an
    // alignment, so "text-align" is written once at most.
    if (!alignment && !look.frame_alignment.empty()) css["text-align"] = std::string(look.frame_alignment);
    std::string style;
    for (const auto& [name, value] : css)
        append_declaration(style, name, value);
    if (alignment) append_declaration(style, "text-align", justification_to_text_align(*alignment));
    return out + " style='" + escape_attribute_quotes(style) + "'";
}

// The style reference becomes a class and the other properties an inline style, which wins over
// the class in CSS. Style "Strong" with a plain "w:b" gives " class='rStrong'
// style='font-weight:bold;'".
std::string make_run_attributes(const XML_NODE_GROUP& run_properties) {
    std::optional<std::string_view> style_id;
    CSS_PROPERTIES css;
    for_each_element(run_properties, [&](const XML_NODE& child) {
        if (child.name != "w:rStyle") {
            run_property_to_css(css, child);
        } else if (const auto value = attribute_value(child, "w:val")) {
            style_id = value;
        }
    });
    std::string out;
    if (style_id) out = " class='r" + escape_attribute_quotes(*style_id) + "'";
    if (!css.empty()) out += " style='" + escape_attribute_quotes(format_inline_style(css)) + "'";
    return out;
}

// Takes the row height alone, in twips: 567 becomes 28.35pt. Whether Word means it as a minimum or
// an exact height is not looked at.
std::string make_row_attributes(const XML_NODE_GROUP& row_properties) {
    std::string style;
    for_each_element(row_properties, [&](const XML_NODE& child) {
        if (child.name != "w:trHeight") return;
        if (const auto height = attribute_value(child, "w:val"))
            append_declaration(style, "height", convert_measure(*height, MEASURE_KIND::twips));
    });
    return style.empty() ? std::string() : " style='" + escape_attribute_quotes(style) + "'";
}

// Collects declarations in the order of the items and puts the span in front. A grid span of 2
// with an "auto" fill gives " colspan=2 style='background-color: white;'".
std::string make_cell_attributes(const DOCX_CELL_PROPERTIES& properties) {
    std::string style;
    std::string colspan;
    for (const DOCX_CELL_PROPERTIES_ITEM& item : properties.items) {
        if (item.index() == 0) {
            for_each_element(std::get<0>(item), [&](const XML_NODE& border) {
                if (const char* property = border_property(border.name))
                    append_declaration(style, property, border_value(border));
            });
            continue;
        }
        // Items are expected to be either a border group or a single element; std::get would throw
        // for a third kind.
        const XML_NODE& element = *std::get<1>(item);
        const std::optional<std::string_view> value = attribute_value(element, "w:val");
        if (element.name == "w:tcW") {
            cell_width(style, element);
        } else if (element.name == "w:shd") {
            if (const auto fill = attribute_value(element, "w:fill"))
                append_declaration(style, "background-color", normalize_color(*fill, "white"));
        } else if (element.name == "w:vAlign") {
            if (value) append_declaration(style, "vertical-align", vertical_align(*value));
        } else if (element.name == "w:gridSpan") {
            // A span that holds no number is left out.
            if (const std::optional<std::int32_t> span = value ? parse_int32(*value) : std::nullopt)
                colspan = " colspan=" + decimal_text(*span);
        }
    }
    if (!style.empty()) colspan += " style='" + escape_attribute_quotes(style) + "'";
    return colspan;
}

// Adds to the map and overwrites entries of the same name. A piece is cut at its first colon, so
// "a:b:c" gives name "a" and value "b:c", and pieces without a colon are skipped. Blanks are not
// trimmed: " color" and "color" are different names.
void parse_inline_style(std::string_view text, CSS_PROPERTIES& css) {
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view piece = text.substr(0, end);
        // Without a further semicolon the rest becomes empty, which ends the loop after this
        // piece.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        css[std::string(piece.substr(0, colon))] = std::string(piece.substr(colon + 1));
    }
}

// Writes no blanks around the colon, unlike append_declaration, so parse_inline_style reads back
// the same names and values as long as they contain no semicolon and the names no colon.
std::string format_inline_style(const CSS_PROPERTIES& css) {
    std::string out;
    for (const auto& [name, value] : css)
        out.append(name).append(":").append(value).append(";");
    return out;
}

}  // namespace qelt

// The outline reader and CSS border writer of `CLineStyle`.

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/shape_fills.h"
#include "preview/slide_colors.h"
#include "preview/svg_generator.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qelt {

namespace {

// One row of the dash table: a CSS border-style keyword and a pattern in the form SVG's
// stroke-dasharray takes. Both are views, so they may only refer to text that lives as long as the
// table, such as the literals below.
struct DashStyle {
    std::string_view border_style;
    std::string_view dash_array;
};

// The preset dash values and the compound line "dbl"; the patterns are fixed pixel lengths.
const std::map<std::string_view, DashStyle>& dash_style_table() {
    static const std::map<std::string_view, DashStyle> table{
        {"solid", {"solid", "0"}},
        {"dash", {"dashed", "5"}},
        {"dashDot", {"dashed", "5, 5, 1, 5"}},
        {"dot", {"dotted", "1, 5"}},
        {"lgDash", {"dashed", "10, 5"}},
        {"dbl", {"double", "0"}},
        {"lgDashDot", {"dashed", "10, 5, 1, 5"}},
        {"lgDashDotDot", {"dashed", "10, 5, 1, 5, 1, 5"}},
        {"sysDash", {"dashed", "5, 2"}},
        {"sysDashDot", {"dashed", "5, 2, 1, 5"}},
        {"sysDashDotDot", {"dashed", "5, 2, 1, 5, 1, 5"}},
        {"sysDot", {"dotted", "2, 5"}},
    };
    return table;
}

// Takes the first list in the scheme that holds the variant's third alternative; null without a
// scheme or such a list.
const XML_NODE_GROUP* theme_line_styles(const CPptxSlidePart& part) {
    const DML_FORMAT_SCHEME* format = master_format_scheme(part);
    if (!format) return nullptr;
    for (const DML_STYLE_LIST& list : format->lists)
        if (const auto* lines = std::get_if<2>(&list)) return lines;
    return nullptr;
}

// The theme's line style that "p:style"/"a:lnRef" names by its 1-based "idx"; 0 names none.
const XML_NODE* theme_line(const CPptxSlidePart& part, const XML_NODE* reference) {
    // An idx of "2" picks children[1]. An idx past the last style gives null just as 0 does, so
    // the index below stays in range.
    const auto index = attribute_int(reference, "idx");
    if (!index || *index < 1) return nullptr;
    const XML_NODE_GROUP* lines = theme_line_styles(part);
    if (!lines || static_cast<std::size_t>(*index) > lines->children.size()) return nullptr;
    return lines->children[static_cast<std::size_t>(*index) - 1];
}

std::optional<double> line_width_emu(const XML_NODE* line) {
    const auto text = attribute_text(line, "w");
    if (!text) return std::nullopt;
    return parse_double(*text);
}

// Whole pixels for a width of at least a tenth of a point; the point value is taken as pixels.
std::string width_text(double emu) {
    const double points = emu / 12700;
    // 12700 EMU make a point: 12700 gives "1px", 6350 is raised from 0.5 to "1px", and 1000, about
    // 0.08, gives no text. The negated test also turns away NaN.
    if (!(points >= 0.1)) return {};
    return fixed_text(std::max(points, 1.0), 0) + "px";
}

const XML_NODE* first_dash(const XML_NODE* line) { return line ? find_xml_child(*line, "a:prstDash") : nullptr; }

// A border has a single colour, so a gradient is reduced to its last stop and a pattern to its
// foreground.
std::string outline_color(const CSvgGenerator::CFillType& fill) {
    if (const auto* solid = dynamic_cast<const CSvgGenerator::CSolidFill*>(&fill)) return solid->color;
    if (const auto* gradient = dynamic_cast<const CSvgGenerator::CGradFill*>(&fill))
        return gradient->stops.empty() ? std::string() : gradient->stops.back().color;
    if (const auto* pattern = dynamic_cast<const CSvgGenerator::CPattFill*>(&fill)) return pattern->foreground;
    // This text is not empty, so read() does not replace it with the reference's colour, and
    // to_css_border() writes a hidden border for it.
    if (fill.element_name() == "a:noFill") return "none";
    return {};
}

std::unique_ptr<CSvgGenerator::CFillType> line_fill(const CPptxSlidePart& part, const XML_NODE& line,
                                                    const XML_NODE* theme) {
    auto fill = find_fill(part, line, CSvgGenerator::RelationshipSource::colour_part);
    if (!fill && theme) fill = find_fill(part, *theme, CSvgGenerator::RelationshipSource::colour_part);
    return fill;
}

}  // namespace

// Clears all fields, then fills each from the line itself before the theme's line. False means
// that there is no width to draw; the dash and colour may be set even then.
bool CLineStyle::read(const CPptxSlidePart& part, const XML_NODE& node, LineSourceKind kind) {
    *this = {};
    const XML_NODE* line = nullptr;
    if (kind == LineSourceKind::run_properties) line = find_xml_path(&node, {"a:rPr", "a:ln"});
    if (kind == LineSourceKind::shape_properties) line = find_xml_path(&node, {"p:spPr", "a:ln"});
    // An explicit "no line" ends the search here, before the theme could supply a width.
    if (line && find_xml_child(*line, "a:noFill")) return false;

    const XML_NODE* reference = find_xml_path(&node, {"p:style", "a:lnRef"});
    const XML_NODE* theme = theme_line(part, reference);
    // For other kinds the node is itself the line. It also stands in when the path found nothing,
    // as the fill lookup below needs an element; missing values then come from the theme.
    if (!line) line = &node;

    auto emu = line_width_emu(line);
    if (!emu) emu = line_width_emu(theme);
    if (emu) width = width_text(*emu);

    const XML_NODE* dash = first_dash(line);
    if (!dash) dash = first_dash(theme);
    // A compound line names the dash only when the dash element has no value of its own.
    auto key = attribute_text(dash, "val");
    // The compound value is read from the line even if the dash element came from the theme. A key
    // that is not in the table leaves both dash fields as the reset made them.
    if (dash && !key) key = attribute_text(line, "cmpd");
    const auto& table = dash_style_table();
    if (const auto found = key ? table.find(*key) : table.end(); found != table.end()) {
        border_style = std::string(found->second.border_style);
        dash_array = std::string(found->second.dash_array);
    }

    if (const auto fill = line_fill(part, *line, theme)) color = outline_color(*fill);
    // The reference's own colour is the last resort, used when neither the line nor the theme's
    // line gave one.
    if (color.empty() && reference) color = resolve_color(part, *reference, {}).value_or("");
    // Six characters are taken as hex digits, so "4472C4" becomes "#4472C4", while "none" stays as
    // it is.
    if (color.size() == 6) color = "#" + color;
    return !width.empty();
}

// With the prefix "border", a width of "1px", "dashed" and "#4472C4" this gives "border: 1px
// dashed #4472C4;". Empty fields are left out together with their space.
std::string CLineStyle::to_css_border(std::string_view prefix, bool solid_suffix) const {
    std::string text(prefix);
    if (color == "none") return text + ": hidden;";
    text += ":";
    for (const std::string* field : {&width, &border_style, &color}) {
        if (!field->empty()) text += " " + *field;
    }
    if (solid_suffix) text += " solid";
    return text + ";";
}

}  // namespace qelt

/*
 * Turns DrawingML fill elements into CSS and SVG text in two steps. `create_fill` picks a reader
 * by element name; the reader resolves colours, stops or the picture target against the slide part
 * and returns a fill object, or null when a piece it needs is missing. The object's `to_css` and
 * `to_svg_defs` then write the text without going back to the slide part. A picture fill holds
 * pointers to its "a:tile" and "a:stretch" nodes, so the XML tree has to outlive it.
 */
#include "preview/shape_fills.h"

#include "office/powerpoint/pptx_presentation.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/css_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/slide_colors.h"

#include <cmath>

namespace qelt {

namespace {

using CFillType = CSvgGenerator::CFillType;
using RelationshipSource = CSvgGenerator::RelationshipSource;

// " opacity" texts of a picture: the amount in thousandths of a percent as a fraction.
std::string opacity_text(int amount) {
    // The fraction is formed in single precision, as the amount is a float opacity.
    return fixed_text(static_cast<float>(amount) / 100000.0f, 2);
}

// A colour that does not resolve makes no fill at all, which lets `find_fill` go on to the next
// child. The alpha is looked up separately from the colour, and its absence does not stop the
// fill.
std::unique_ptr<CFillType> read_solid_fill(const CPptxSlidePart& part, const XML_NODE& element,
                                           std::string_view placeholder) {
    const auto color = resolve_color(part, element, placeholder);
    if (!color) return nullptr;
    return std::make_unique<CSvgGenerator::CSolidFill>(*color, read_solid_fill_alpha(element));
}

// The attribute counts thousandths of a percent: "35000" gives "35.00%". A missing or unreadable
// position gives empty text, and `stops_css` then writes the bare colour, leaving the placement to
// CSS.
std::string stop_position(const XML_NODE& stop) {
    const auto text = attribute_text(&stop, "pos");
    const auto position = text ? parse_double(*text) : std::nullopt;
    if (!position) return {};
    return fixed_text(*position / 1000, 2) + "%";
}

std::unique_ptr<CFillType> read_gradient_fill(const CPptxSlidePart& part, const XML_NODE& element,
                                              std::string_view placeholder) {
    const XML_NODE* list = find_xml_child(element, "a:gsLst");
    if (!list) return nullptr;
    auto fill = std::make_unique<CSvgGenerator::CGradFill>();
    for (const XML_NODE& stop : list->children) {
        if (stop.name != "a:gs") continue;
        auto color = resolve_color(part, stop, placeholder);
        // A stop without a usable colour is dropped and the others keep their document order. Only
        // when none is left does the whole fill fail.
        if (!color) continue;
        fill->stops.push_back({stop_position(stop), read_solid_fill_alpha(stop), std::move(*color)});
    }
    if (fill->stops.empty()) return nullptr;
    // Only "circle" makes the gradient radial. A path of another kind leaves `linear` as it was,
    // and the angle below is still read.
    if (const XML_NODE* path = find_xml_child(element, "a:path")) {
        const auto kind = attribute_text(path, "path");
        if (kind && attribute_equals(*kind, "circle")) fill->linear = false;
    }
    if (!fill->linear) return fill;
    if (const XML_NODE* line = find_xml_child(element, "a:lin")) {
        // 60000ths of a degree become whole degrees, so 2700000 is stored as 45. The value stays
        // in the DrawingML sense, where 0 runs left to right; the writers turn it into a CSS
        // angle.
        if (const auto angle = attribute_int(line, "ang")) fill->angle = *angle / 60000;
    }
    return fill;
}

std::unique_ptr<CFillType> read_pattern_fill(const CPptxSlidePart& part, const XML_NODE& element,
                                             std::string_view placeholder) {
    const XML_NODE* foreground = find_xml_child(element, "a:fgClr");
    const XML_NODE* background = find_xml_child(element, "a:bgClr");
    const auto preset = attribute_text(&element, "prst");
    // Both colour elements and the preset name must be present, but a colour that is present and
    // does not resolve only leaves its text empty.
    if (!foreground || !background || !preset) return nullptr;
    auto fill = std::make_unique<CSvgGenerator::CPattFill>();
    fill->foreground = resolve_color(part, *foreground, placeholder).value_or("");
    fill->background = resolve_color(part, *background, placeholder).value_or("");
    fill->preset = std::string(*preset);
    return fill;
}

std::unique_ptr<CFillType> read_picture_fill(const CPptxSlidePart& part, const XML_NODE& element,
                                             const XML_NODE* parent, RelationshipSource source) {
    auto url = resolve_blip_target(part, source, element);
    if (!url) return nullptr;
    auto fill = std::make_unique<CSvgGenerator::CBlipFill>();
    fill->url = std::move(*url);
    fill->alpha_amount = attribute_int(find_xml_path(&element, {"a:blip", "a:alphaModFix"}), "amt");
    fill->tile = find_xml_child(element, "a:tile");
    fill->stretch = find_xml_child(element, "a:stretch");
    // Read from the element around the fill, not from the fill itself; `to_css` writes it as the
    // z-index.
    fill->order = attribute_int(parent, "order");
    return fill;
}

// Walks from the part to its layout, the layout's master and the master's theme, stopping at the
// level that `source` names. A missing link on the way gives null. The result points into the
// model and is not a copy, so it lives only as long as the part's data.
const std::map<std::pair<std::string, std::string>, std::string>* media_of(const CPptxSlidePart& part,
                                                                           RelationshipSource source) {
    if (source == RelationshipSource::colour_part) return &part.media;
    const CPptxSlideLayout* layout = colour_part_layout(part);
    if (!layout) return nullptr;
    if (source == RelationshipSource::layout) return &layout->media;
    if (!layout->master) return nullptr;
    if (source == RelationshipSource::master) return &layout->master->media;
    if (source == RelationshipSource::theme && layout->master->theme) return &layout->master->theme->media;
    return nullptr;
}

const XML_NODE_GROUP* background_fill_styles(const CPptxSlidePart& part) {
    const DML_FORMAT_SCHEME* format = master_format_scheme(part);
    if (!format) return nullptr;
    // The lists are variants told apart by position, not by type name: the first one holding
    // alternative 1 is taken.
    for (const DML_STYLE_LIST& list : format->lists)
        if (const auto* fills = std::get_if<1>(&list)) return fills;
    return nullptr;
}

// The place of an end of the gradient line in whole percent of a side: rounded to hundredths,
// then truncated. A side of no length has no place on it.
int line_percent(double coordinate, int side) {
    // Rounding comes first so that a quotient of 49.9999999 counts as 50 and not 49; 85.357
    // becomes 85.36 and then 85.
    const double percent = std::round(coordinate / side * 100 * 100) / 100;
    // Dividing by a side of 0 gives nan or infinity, which must not reach the cast; the bound
    // keeps the finite values within an int.
    if (!std::isfinite(percent) || std::fabs(percent) > 1e9) return 0;
    return static_cast<int>(percent);
}

// Two stops give, for example, "#FF0000 0.00%, #0000FF 100.00%".
std::string stops_css(const std::vector<CSvgGenerator::CGradientStop>& stops) {
    std::string text;
    for (const CSvgGenerator::CGradientStop& stop : stops) {
        if (!text.empty()) text += ", ";
        text += "#" + stop.color;
        if (!stop.position.empty()) text += " " + stop.position;
    }
    return text;
}

}  // namespace

// The default for fills that need no definition element; the gradient and picture fills supply
// their own.
std::string CSvgGenerator::CFillType::to_svg_defs(const CShapeGeneratorContext&) const { return {}; }

std::string CSvgGenerator::CSolidFill::to_css() const {
    // The text goes straight behind the "#", so anything that does not pass as a colour drops the
    // whole declaration.
    if (!is_color_text(color)) return {};
    return "background: #" + color + ";";
}

std::string CSvgGenerator::CGradFill::to_css() const {
    if (stops.empty()) return {};
    std::string text;
    if (linear) {
        text = "background: linear-gradient(";
        // CSS counts 0 as upwards and DrawingML as rightwards, hence the 90. In C++ a remainder
        // keeps the sign of its left side, so 360 is added and the remainder taken again: an angle
        // of -135 gives -45 and then 315.
        append_decimal(text, ((angle + 90) % 360 + 360) % 360);
        text += "deg, ";
    } else {
        text = "background: radial-gradient(";
    }
    return text + stops_css(stops) + ");";
}

std::string CSvgGenerator::CGradFill::to_svg_defs(const CShapeGeneratorContext& context) const {
    // Besides having nothing to blend, a single stop would make `last` 0 and the division below
    // fail.
    if (stops.size() < 2) return {};
    // The same quarter turn as in `to_css`; the called function brings the angle into 0 to 359
    // itself.
    const auto [x1, y1, x2, y2] = gradient_line_percentages(angle + 90, context.width, context.height);
    std::string text = "<linearGradient id='linGrd_" + xml_escape(context.element_id) + "' gradientUnits='userSpaceOnUse' ";
    text += "x1='" + decimal_text(x1) + "%' y1='" + decimal_text(y1) + "%' x2='" + decimal_text(x2) + "%' y2='" +
            decimal_text(y2) + "%'>\n";
    // The stops' own positions are not used: the first sits at 0 and the others are spread evenly
    // in whole percent up to 100.
    const std::size_t last = stops.size() - 1;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // Integer division gives 0, 50, 100 for three stops and 0, 33, 66, 100 for four. A stop
        // without an alpha is opaque.
        text += "<stop offset='" + decimal_text(static_cast<std::int64_t>(i * 100 / last)) + "%' style='stop-color:#" +
                stops[i].color + "; stop-opacity:" + fixed_text(stops[i].alpha.value_or(1.0f), 2) + ";'/>\n";
    }
    return text + "</linearGradient>\n";
}

std::string CSvgGenerator::CBlipFill::to_css() const {
    // The `background` shorthand resets repeat, position and size, so it has to come before the
    // declarations that set them.
    std::string text = "background: url(" + css_string(url) + ");";
    if (order) text += " z-index: " + decimal_text(*order) + ";";
    if (tile && !tile->attributes.empty()) text += "background-repeat: round;";
    if (stretch) {
        // Written after the tile rule, so when both elements are present this no-repeat wins over
        // "round".
        text += "background-repeat: no-repeat;background-position: center;";
        if (!find_xml_child(*stretch, "a:fillRect")) text += "background-size: 100% 100%;";
    }
    if (alpha_amount) text += "opacity:" + opacity_text(*alpha_amount) + ";";
    return text;
}

std::string CSvgGenerator::CBlipFill::to_svg_defs(const CShapeGeneratorContext& context) const {
    // In bounding-box units a width and height of 1 are the whole shape, so the picture appears
    // once and, with its aspect ratio ignored, fills the box. A shape that uses the pattern has to
    // name the same prefix and element id.
    std::string text = "<pattern id='imgPtrn_" + xml_escape(context.element_id) +
                       "' patternContentUnits='objectBoundingBox' width='1' height='1'><image xlink:href='" +
                       xml_escape(url) + "' preserveAspectRatio='none' width='1' height='1'";
    if (alpha_amount) text += " opacity='" + opacity_text(*alpha_amount) + "'";
    return text + "></image></pattern>";
}

std::unique_ptr<CSvgGenerator::CFillType> CSvgGenerator::create_fill(const CPptxSlidePart& part,
                                                                     const XML_NODE& element, const XML_NODE* parent,
                                                                     RelationshipSource source,
                                                                     std::string_view placeholder) {
    // An object rather than null: `find_fill` stops here, so an explicit "no fill" is kept apart
    // from an element that is no fill.
    if (element.name == "a:noFill") return std::make_unique<CNoFill>();
    if (element.name == "a:solidFill") return read_solid_fill(part, element, placeholder);
    if (element.name == "a:gradFill") return read_gradient_fill(part, element, placeholder);
    if (element.name == "a:pattFill") return read_pattern_fill(part, element, placeholder);
    if (element.name == "a:blipFill") return read_picture_fill(part, element, parent, source);
    return nullptr;
}

std::unique_ptr<CSvgGenerator::CFillType> find_fill(const CPptxSlidePart& part, const XML_NODE& container,
                                                    CSvgGenerator::RelationshipSource source) {
    for (const XML_NODE& child : container.children) {
        if (!child.is_element()) continue;
        // A fill element that could not be read gives null just like an unrelated child, so the
        // search goes on behind it.
        if (auto fill = CSvgGenerator::create_fill(part, child, &container, source, {})) return fill;
    }
    return nullptr;
}

std::unique_ptr<CSvgGenerator::CFillType> create_background_ref_fill(const CPptxSlidePart& part,
                                                                     const XML_NODE& reference) {
    const auto index = attribute_int(&reference, "idx");
    // Background styles are numbered from 1001: 1001 is entry 0 below and 1003 is entry 2. Values
    // up to 1000 name no background style.
    if (!index || *index <= 1000) return nullptr;
    const XML_NODE_GROUP* styles = background_fill_styles(part);
    if (!styles) return nullptr;
    std::vector<const XML_NODE*> fills;
    // Only elements are counted, as text between the styles would otherwise shift the index.
    for (const XML_NODE* child : styles->children)
        if (child->is_element()) fills.push_back(child);
    const auto entry = static_cast<std::size_t>(*index - 1001);
    if (entry >= fills.size()) return nullptr;
    std::string placeholder;
    // The colour that the style's placeholder stands for. It stays empty when the reference has no
    // scheme colour or that colour does not resolve, and the style is still built.
    if (const XML_NODE* scheme = find_xml_child(reference, "a:schemeClr")) {
        if (const auto name = attribute_text(scheme, "val"))
            placeholder = resolve_scheme_color(part, std::string(*name), {}).value_or("");
    }
    // The style belongs to the theme, so a picture in it is looked up among the theme's
    // relationships and not the slide's.
    return CSvgGenerator::create_fill(part, *fills[entry], nullptr, RelationshipSource::theme, placeholder);
}

std::optional<float> read_solid_fill_alpha(const XML_NODE& element) {
    const XML_NODE* alpha = find_xml_path(&element, {"a:srgbClr", "a:alpha"});
    if (!alpha) return std::nullopt;
    const auto text = attribute_text(alpha, "val");
    const auto value = text ? parse_float(*text) : std::nullopt;
    if (!value) return std::nullopt;
    // The divisor follows the spelling: "50000" counts thousandths of a percent and "50%" counts
    // percent, both meaning 0.5.
    return *value / (text->ends_with('%') ? 100.0f : 100000.0f);
}

std::optional<std::string> resolve_blip_target(const CPptxSlidePart& part, CSvgGenerator::RelationshipSource source,
                                               const XML_NODE& blip_fill) {
    const XML_NODE* blip = find_xml_child(blip_fill, "a:blip");
    if (!blip) return std::nullopt;
    const auto embed = attribute_text(blip, "r:embed");
    const auto* media = media_of(part, source);
    if (!embed || !media) return std::nullopt;
    // The key joins the relationship kind and its id, so an id that belongs to something other
    // than an image is not found.
    const auto found = media->find({"image", std::string(*embed)});
    if (found == media->end()) return std::nullopt;
    // The map holds targets as written; the package names its parts in plain characters.
    return decode_xml_string(found->second, true);
}

std::array<int, 4> gradient_line_percentages(int css_angle, int width, int height) {
    const int angle = ((css_angle % 360) + 360) % 360;
    const double w = width;
    const double h = height;
    double end_x = 0;
    double end_y = 0;
    // The four straight directions come from a table indexed by quarter turn (up, right, down,
    // left), since sine and cosine would leave small residues where 0 is meant.
    if (angle % 90 == 0) {
        // Middle of one edge to the middle of the opposite edge.
        static constexpr double kEnds[4][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
        end_x = kEnds[angle / 90][0] * w;
        end_y = kEnds[angle / 90][1] * h;
    } else {
        const double radians = angle * 3.141592653589793 / 180;
        const double dx = std::sin(radians);
        const double dy = -std::cos(radians);
        // The corner that lies farthest in the gradient's direction.
        const double corner_x = angle < 180 ? w : 0;
        const double corner_y = angle > 90 && angle < 270 ? h : 0;
        // The length of the centre-to-corner vector projected on the direction. The perpendicular
        // through the line's end then passes through that corner, which gives the corner exactly
        // the last colour.
        const double along = (corner_x - w / 2) * dx + (corner_y - h / 2) * dy;
        end_x = w / 2 + along * dx;
        end_y = h / 2 + along * dy;
    }
    // The start is the end mirrored through the centre, so only the end has to be computed.
    return {line_percent(w - end_x, width), line_percent(h - end_y, height), line_percent(end_x, width),
            line_percent(end_y, height)};
}

}  // namespace qelt

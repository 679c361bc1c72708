/*
 * Turns a preset shape name and its context into SVG text, and supplies the pieces generators
 * build on. A request goes through `generate_preset_shape`, which finds the generator in the
 * shared tables, limits the box size and makes the call. The lookups below it read adjust values
 * from the shape's XML, while the checked conversions throw `CUndrawableShape` on numbers that
 * cannot be drawn. That exception travels out of the generator to `run_generator`, where it
 * becomes an empty text. The attribute and path functions hold no state, so their results depend
 * only on their arguments.
 */
#include "preview/shapes/preset_shape.h"

#include "office/word/docx_model.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/number_text.h"
#include "preview/slide_colors.h"
#include "preview/shapes/preset_shape_tables.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace qelt {

namespace {

// The integer formulas multiply sizes by constants up to about 10^5 and by each other; a box of
// at most 32767 pixels keeps every such product inside 64 bits.
constexpr int kLargestSide = 32767;

// A generator that throws halfway loses the text it had built, so the page gets the whole shape or
// nothing of it.
std::string run_generator(PresetShapeGenerator generator, const CShapeGeneratorContext& context,
                          const std::string& name) {
    try {
        return generator(context, name);
    } catch (const CUndrawableShape&) {
        return {};
    }
}

// The values below end up inside single-quoted attributes of the preview page; anything but
// these shapes could close the quote and add attributes of its own.
bool is_safe_id(std::string_view text) {
    // The empty case needs its own test because `all_of` is true for an empty range. The ranges
    // are spelled out so that the result does not depend on the locale.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// A stroke colour carries its own '#', which is cut off before the digits are checked; a solid
// fill's colour comes without one and has it added.
bool is_stroke_colour(std::string_view text) {
    return text == "none" || (text.starts_with('#') && is_color_text(text.substr(1)));
}

// The attribute brings its own leading blank: " fill", "imgPtrn_" and the id "s7" give "
// fill='url(#imgPtrn_s7)'". The id is not checked here, so callers must pass it through
// `is_safe_id` first.
std::string definition_reference(std::string_view attribute, std::string_view definition, std::string_view id) {
    std::string text(attribute);
    text += "='url(#";
    text += definition;
    text += id;
    text += ")'";
    return text;
}

bool is_arrowhead_end(const XML_NODE* end) {
    if (!end) return false;
    const XML_ATTRIBUTE* type = find_first_attribute(*end, "type");
    return type && (attribute_equals(type->value, "triangle") || attribute_equals(type->value, "arrow"));
}

std::string solid_fill_attributes(const CSvgGenerator::CSolidFill& fill) {
    // A rejected colour drops the opacity as well, and SVG then paints its default black.
    if (!is_color_text(fill.color)) return {};
    std::string text = " fill='#" + fill.color + "'";
    if (fill.alpha) {
        // The percentage is formed in single precision, like the alpha it comes from.
        const float percent = *fill.alpha * 100.0f;
        text += " fill-opacity='";
        append_fixed(text, percent, 0);
        text += "%'";
    }
    return text;
}

}  // namespace

std::string generate_preset_shape(const CShapeGeneratorContext& context, std::string_view name) {
    const auto& generators = preset_shape_generators();
    // A generator of its own wins over an alias. An alias is followed one step only, so its target
    // must itself be a key of the generator table.
    auto generator = generators.find(name);
    if (generator == generators.end()) {
        const auto& aliases = preset_shape_aliases();
        const auto alias = aliases.find(name);
        if (alias == aliases.end()) return {};
        generator = generators.find(alias->second);
        if (generator == generators.end()) return {};
    }
    // The generator gets the name that was asked for, not the alias target, because one that draws
    // a family tells its members apart by this name.
    const std::string requested(name);
    const auto within_limits = [](int side) { return side >= 0 && side <= kLargestSide; };
    if (within_limits(context.width) && within_limits(context.height))
        return run_generator(generator->second, context, requested);
    // Only a box outside the limits pays for a copy of the context. A width of -5 becomes 0 and
    // one of 40000 becomes 32767; the other side keeps its value if it is in range.
    CShapeGeneratorContext clamped = context;
    clamped.width = std::clamp(context.width, 0, kLargestSide);
    clamped.height = std::clamp(context.height, 0, kLargestSide);
    return run_generator(generator->second, clamped, requested);
}

std::string generate_stroke_attributes(const CLineStyle& line) {
    std::string text;
    if (is_stroke_colour(line.color)) text += " stroke='" + line.color + "'";
    if (!line.width.empty()) text += " stroke-width='" + line.width + "'";
    if (!line.dash_array.empty()) text += " stroke-dasharray='" + line.dash_array + "'";
    return text;
}

std::string generate_fill_attributes(const CShapeGeneratorContext& context) {
    const bool safe_id = is_safe_id(context.element_id);
    // The order sets the precedence: picture, then gradient, then plain fill. With an unusable id
    // the function returns nothing at once and does not fall back to the plain fill.
    if (context.picture_fill) return safe_id ? definition_reference(" fill", "imgPtrn_", context.element_id) : "";
    if (context.gradient_fill) return safe_id ? definition_reference(" fill", "linGrd_", context.element_id) : "";
    // A missing fill must be written as 'none', since leaving the attribute out would paint the
    // shape black.
    if (!context.fill) return " fill='none'";
    if (const auto* solid = dynamic_cast<const CSvgGenerator::CSolidFill*>(context.fill.get()))
        return solid_fill_attributes(*solid);
    if (context.fill->element_name() == "a:noFill") return " fill='none'";
    return {};
}

std::string generate_marker_attributes(const CShapeGeneratorContext& context) {
    // Both markers refer to one definition through the same id, so an unusable id rules out both
    // ends together.
    if (!is_safe_id(context.element_id)) return {};
    std::string text;
    if (is_arrowhead_end(context.head_end))
        text += definition_reference(" marker-start", "markerTriangle_", context.element_id);
    // The blank after the tail's reference is part of the page text that other shapes' pages match.
    if (is_arrowhead_end(context.tail_end))
        text += definition_reference(" marker-end", "markerTriangle_", context.element_id) + " ";
    return text;
}

const XML_NODE* find_adjust_list(const CShapeGeneratorContext& context) {
    return find_xml_path(context.shape, {"p:spPr", "a:prstGeom", "a:avLst"});
}

const XML_NODE* find_first_adjust_guide(const CShapeGeneratorContext& context) {
    return find_xml_path(context.shape, {"p:spPr", "a:prstGeom", "a:avLst", "a:gd"});
}

std::optional<std::string_view> find_first_adjust_formula(const CShapeGeneratorContext& context) {
    const XML_NODE* guide = find_first_adjust_guide(context);
    if (!guide) return std::nullopt;
    const XML_ATTRIBUTE* formula = find_first_attribute(*guide, "fmla");
    if (!formula) return std::nullopt;
    return formula->value;
}

std::optional<int> read_adjust_formula(std::string_view formula) {
    // "val N": whatever the first four characters are, the number follows them.
    if (formula.size() < 5) return std::nullopt;
    return parse_int32(formula.substr(4));
}

std::optional<double> read_adjust_formula_real(std::string_view formula) {
    if (formula.size() < 5) return std::nullopt;
    return parse_double(formula.substr(4));
}

std::optional<int> first_adjust_value(const CShapeGeneratorContext& context) {
    const auto formula = find_first_adjust_formula(context);
    if (!formula) return std::nullopt;
    return read_adjust_formula(*formula);
}

std::optional<std::string_view> named_adjust_formula(const CShapeGeneratorContext& context, std::string_view name) {
    const XML_NODE* list = find_adjust_list(context);
    if (!list) return std::nullopt;
    // The loop runs to the end so that the last match wins: "val 100" followed by "val 200" under
    // one name gives "val 200". A later match without "fmla" leaves the earlier formula in place.
    std::optional<std::string_view> last_formula;
    for (const XML_NODE& guide : list->children) {
        if (!guide.is_element()) continue;
        const XML_ATTRIBUTE* guide_name = find_first_attribute(guide, "name");
        if (!guide_name || !attribute_equals(guide_name->value, name)) continue;
        if (const XML_ATTRIBUTE* formula = find_first_attribute(guide, "fmla")) last_formula = formula->value;
    }
    return last_formula;
}

std::optional<int> named_adjust_value(const CShapeGeneratorContext& context, std::string_view name) {
    const auto formula = named_adjust_formula(context, name);
    if (!formula) return std::nullopt;
    return read_adjust_formula(*formula);
}

double named_adjust_9525(const CShapeGeneratorContext& context, std::string_view name, int default_value) {
    // The default is put in before scaling, so 50000 gives about 5.249 whether it was read or
    // defaulted.
    return named_adjust_value(context, name).value_or(default_value) * kPer9525;
}

double pin_adjust(double value, double limit) {
    if (value < 0) return 0;
    // Any comparison with NaN is false, so a NaN limit selects the value. Testing `value < limit`
    // instead would return the NaN.
    return limit < value ? limit : value;
}

double adjust_9525(std::optional<int> value, double default_value) {
    // Here the default is already scaled, unlike the raw N that `named_adjust_9525` takes.
    return value ? *value * kPer9525 : default_value;
}

int adjust_steps(std::optional<int> value, int default_value) {
    // 25000 becomes 2.62 and so 2 steps, and 100000 becomes 10.49 and so 10. The default is given
    // in steps and is not scaled.
    return value ? static_cast<int>(*value * kPer9525) : default_value;
}

int pinned_step(int value, int low, int high) {
    // `std::clamp` is undefined when the bounds cross, so the two tests are written out. With low
    // 0 and high -1, a value of 5 or of -3 ends as -1.
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

int checked_int(double value) {
    // Truncation keeps values up to one below the next integer past each limit.
    if (!(value > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          value < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        throw CUndrawableShape();
    return static_cast<int>(value);
}

int checked_int(std::int64_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) throw CUndrawableShape();
    return static_cast<int>(value);
}

std::int64_t checked_divide(std::int64_t dividend, std::int64_t divisor) {
    // Besides zero, the smallest 64-bit value over -1 is refused, because its quotient is one
    // above the largest.
    if (divisor == 0 || (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min()))
        throw CUndrawableShape();
    return dividend / divisor;
}

double checked_finite(double value) {
    if (!std::isfinite(value)) throw CUndrawableShape();
    return value;
}

void SHAPE_FIELD::append(std::string& text, std::string_view placeholder) const {
    if (is_integer_) {
        assert(placeholder == "{}");
        append_decimal(text, integer_);
        return;
    }
    // The check comes before anything is appended, so a NaN or infinity leaves the text untouched.
    checked_finite(real_);
    if (placeholder == "{}") {
        append_shortest(text, real_);
    } else if (placeholder == "{:.0f}") {
        append_fixed(text, real_, 0);
    } else if (placeholder == "{:.2f}") {
        append_fixed(text, real_, 2);
    } else {
        // The 0 in this placeholder is a padding flag and not a precision, so the usual six
        // decimals apply: 1.5 becomes "1.500000".
        assert(placeholder == "{:0f}");
        append_fixed(text, real_, 6);
    }
}

std::string format_fields(std::string_view pattern, std::initializer_list<SHAPE_FIELD> fields) {
    std::string text;
    auto field = fields.begin();
    while (!pattern.empty()) {
        // Each round copies the literal text up to the brace, then one field: "M{} {:.0f}" with 10
        // and 2.6 gives "M10 3". Without a further brace `open` is npos and `substr` takes the
        // whole rest. There is no escape for a literal brace.
        const std::size_t open = pattern.find('{');
        text += pattern.substr(0, open);
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open);
        const bool matched = close != std::string_view::npos && field != fields.end();
        assert(matched);
        if (!matched) break;
        field->append(text, pattern.substr(open, close + 1 - open));
        ++field;
        pattern.remove_prefix(close + 1);
    }
    assert(field == fields.end());
    return text;
}

std::string point_path(std::span<const SHAPE_POINT> points, bool close) {
    std::string path;
    for (const SHAPE_POINT& point : points) {
        // The still empty path marks the first point, so (0, 0) and (10, 5) give "M0, 0 L10, 5".
        path += path.empty() ? "M" : " L";
        append_decimal(path, point.x);
        path += ", ";
        append_decimal(path, point.y);
    }
    if (close) path += " z";
    return path;
}

CALLOUT_TAIL callout_tail_offset(const CShapeGeneratorContext& context) {
    // This is 100000 on the same 9525 scale as the adjust values, so the scale cancels out. A
    // default adj1 of -20833 is -0.20833 of the width: 400 pixels give -83.3, truncated to -83.
    constexpr double k100000Per9525 = 100000.0 / 9525;
    const double adj1 = named_adjust_9525(context, "adj1", -20833);
    const double adj2 = named_adjust_9525(context, "adj2", 62500);
    return {checked_int(context.width * adj1 / k100000Per9525), checked_int(context.height * adj2 / k100000Per9525)};
}

// The ending has to close the element, which lets a caller put further attributes, such as
// markers, before the closing characters. The path is written unescaped between single quotes and
// must not contain one.
std::string path_element(const CShapeGeneratorContext& context, std::string_view path, std::string_view ending) {
    std::string text = "<path d='";
    text += path;
    text += "' ";
    text += generate_fill_attributes(context);
    text += generate_stroke_attributes(context.line);
    text += ending;
    return text;
}

}  // namespace qelt

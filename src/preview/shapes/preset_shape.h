#pragma once
// Preset shapes: a slide's "prst" name and its shape context become SVG element text in the
// shape's own pixel box. Shared here: the dispatch, the attribute texts every shape appends,
// the adjust-value lookups, and the checked arithmetic that lets a generator give up on a box
// or adjust value it cannot draw.

#include "preview/svg_generator.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qelt {

using CShapeGeneratorContext = CSvgGenerator::CShapeGeneratorContext;

// Draws one preset geometry (or a family of them, told apart by the name the slide gave).
using PresetShapeGenerator = std::string (*)(const CShapeGeneratorContext& context, const std::string& name);

// The SVG elements of the named preset shape; empty for a name nothing draws and for a shape
// whose geometry cannot be drawn at its size or adjust values. Width and height are held to
// 0…32767 first, so that the generators' integer formulas cannot overflow. Never throws.
std::string generate_preset_shape(const CShapeGeneratorContext& context, std::string_view name);

// " stroke='…' stroke-width='…' stroke-dasharray='…'", each only when known and well-formed.
std::string generate_stroke_attributes(const CLineStyle& line);
// " fill='…'" (and " fill-opacity='…%'"), or nothing when the SVG default (black) applies.
std::string generate_fill_attributes(const CShapeGeneratorContext& context);
// " marker-start='…'" and " marker-end='…' " for line ends drawn as arrowheads.
std::string generate_marker_attributes(const CShapeGeneratorContext& context);

// The shape's "p:spPr"/"a:prstGeom"/"a:avLst", its first "a:gd", and the first "fmla" of that.
const XML_NODE* find_adjust_list(const CShapeGeneratorContext& context);
const XML_NODE* find_first_adjust_guide(const CShapeGeneratorContext& context);
std::optional<std::string_view> find_first_adjust_formula(const CShapeGeneratorContext& context);

// N of a "val N" formula: the text after its first four characters as a 32-bit decimal integer.
// None when there is no such number (too short, no digits, out of range, a real guide formula).
std::optional<int> read_adjust_formula(std::string_view formula);
// The same for a formula read as a decimal floating-point number.
std::optional<double> read_adjust_formula_real(std::string_view formula);
// The first adjust value whatever its name, or none.
std::optional<int> first_adjust_value(const CShapeGeneratorContext& context);
// The value of the last child of the adjust list, whatever its element name, whose first "name"
// is `name` and which has a "fmla"; none when there is no such child or its formula gives no
// number (that one value then takes its default).
std::optional<int> named_adjust_value(const CShapeGeneratorContext& context, std::string_view name);
// The "fmla" text of that child, for the shapes that read it another way.
std::optional<std::string_view> named_adjust_formula(const CShapeGeneratorContext& context, std::string_view name);

// Adjust values in whole EMU become pixels through the double nearest 1/9525.
constexpr double kPer9525 = 1.0 / 9525;
constexpr double kPi = 3.141592653589793;

// The named adjust value on the 9525 scale, N·(1/9525); the default is given as its N, so that it
// equals what "val N" would give.
double named_adjust_9525(const CShapeGeneratorContext& context, std::string_view name, int default_value);

// 0 for a negative value, else the smaller of value and limit. A limit that is not a number (a
// length over a side of 0) leaves the value as it is.
double pin_adjust(double value, double limit);

// N·(1/9525) of an adjust value, or the default (a quotient k/9525 of the standard's default)
// when there is none.
double adjust_9525(std::optional<int> value, double default_value);
// The same truncated to whole steps of 9525 (ten steps make the whole length), or the default.
int adjust_steps(std::optional<int> value, int default_value);
// The value held to low…high, the upper bound applied last, so that it wins when the bounds cross.
int pinned_step(int value, int low, int high);

// Thrown by the checked conversions below and caught by `generate_preset_shape`, which then
// returns an empty text: a shape whose numbers leave the integers is not drawn at all.
class CUndrawableShape : public std::exception {
public:
    const char* what() const noexcept override { return "preset shape not drawable"; }
};

// Truncation toward zero to a 32-bit integer; throws CUndrawableShape for a value that is not
// finite or out of range.
int checked_int(double value);
int checked_int(std::int64_t value);
// The quotient truncated toward zero; throws CUndrawableShape for a zero divisor.
std::int64_t checked_divide(std::int64_t dividend, std::int64_t divisor);
// The value itself; throws CUndrawableShape when it is not finite, so that no "nan" or "inf"
// reaches a page.
double checked_finite(double value);

// One number of a `format_fields` pattern: an integer, or a double.
class SHAPE_FIELD {
public:
    SHAPE_FIELD(int value) : integer_(value), is_integer_(true) {}
    SHAPE_FIELD(std::int64_t value) : integer_(value), is_integer_(true) {}
    SHAPE_FIELD(double value) : real_(value) {}

    // Appends the field in the form the placeholder asks for.
    void append(std::string& text, std::string_view placeholder) const;

private:
    std::int64_t integer_ = 0;
    double real_ = 0;
    bool is_integer_ = false;
};

// The pattern with each placeholder replaced by the next field: "{}" of an integer in decimal,
// "{}" of a double in its shortest form, "{:.0f}" and "{:.2f}" of a double rounded (halves to
// even, "-0" kept), "{:0f}" of a double with six decimals. A double that is not finite throws
// CUndrawableShape. Placeholders and fields must match in number and kind.
std::string format_fields(std::string_view pattern, std::initializer_list<SHAPE_FIELD> fields);

// A point of an outline whose coordinates are whole pixels.
struct SHAPE_POINT {
    std::int64_t x;
    std::int64_t y;
};

// "M{}, {} L{}, {} …" through the points, in the comma form most outlines use, and " z" when
// `close` is set.
std::string point_path(std::span<const SHAPE_POINT> points, bool close);
inline std::string closed_point_path(std::initializer_list<SHAPE_POINT> points) {
    return point_path({points.begin(), points.size()}, true);
}

// Where a callout's tail points, from the centre of its box: "adj1" and "adj2" (defaults −20833
// and 62500) as fractions of the width and height on the 9525 scale, truncated.
struct CALLOUT_TAIL {
    std::int64_t dx;
    std::int64_t dy;
};
CALLOUT_TAIL callout_tail_offset(const CShapeGeneratorContext& context);

// "<path d='" + path + "' " + the fill and stroke attributes + ending.
std::string path_element(const CShapeGeneratorContext& context, std::string_view path, std::string_view ending = "/>");

}  // namespace qelt

#pragma once
// Preset shapes: a slide's "prst" name and its shape context become SVG element text in the
// shape's own pixel box. Shared here: the dispatch, the attribute texts every shape appends,
// the adjust-value lookups, and the checked arithmetic that lets a generator give up on a box
// or adjust value it cannot draw.

#include "preview/svg_generator.h"

#include <cstdint>
#include <exception>
#include <optional>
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
// The first adjust value whatever its name, or none.
std::optional<int> first_adjust_value(const CShapeGeneratorContext& context);
// The value of the last child of the adjust list, whatever its element name, whose first "name"
// is `name` and which has a "fmla"; none when there is no such child or its formula gives no
// number (that one value then takes its default).
std::optional<int> named_adjust_value(const CShapeGeneratorContext& context, std::string_view name);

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

}  // namespace qelt

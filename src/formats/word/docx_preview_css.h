#pragma once
// The CSS of the Word preview page: converters from WordprocessingML property elements to CSS
// declarations for the page's style element, and to the class and style attributes of the
// paragraphs, runs, rows and cells of the page's body. Values from the document keep their source
// form; what goes into a single-quoted attribute has its quotes written as references.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "office/word/docx_model.h"

namespace qelt {

class CDocxStyleSheet;

// Property name → value, in byte order of the names.
using CSS_PROPERTIES = std::map<std::string, std::string, std::less<>>;

enum class MEASURE_KIND : std::uint8_t { twips, half_points, eighths_of_point, fiftieths_of_percent };

// The first attribute of that name as written, or none.
std::optional<std::string_view> attribute_value(const XML_NODE& element, std::string_view name);

// Apostrophes and quotation marks as "&apos;" and "&quot;", so that a value cannot end the
// single-quoted attribute it is written into.
std::string escape_attribute_quotes(std::string_view text);

// A text that ends in a digit: its leading integer times the kind's factor, two decimals and the
// unit ("720" twips → "36.00pt"). Any other text, or one whose integer does not read, unchanged.
std::string convert_measure(std::string_view text, MEASURE_KIND kind);
// Three or six hexadecimal digits get a "#"; "auto" gives `default_color`; anything else stays.
std::string normalize_color(std::string_view text, std::string_view default_color);
// "FF8000" → "rgb(255,128,0)", each character taking four bits from the last one up.
std::string hex_color_to_rgb(std::string_view text);
// A VML length in points as whole pixels at 1.2 pixels a point ("100pt" → "120"); a text that
// does not end in "pt" unchanged; none for a "pt" text that does not begin with a number.
std::optional<std::string> points_to_pixels(std::string_view text);
std::string justification_to_text_align(std::string_view value);

void paragraph_properties_to_css(CSS_PROPERTIES& css, const DOCX_PARAGRAPH_PROPERTIES& properties);
// One child element of a "w:rPr".
void run_property_to_css(CSS_PROPERTIES& css, const XML_NODE& element);
void spacing_to_css(CSS_PROPERTIES& css, const XML_NODE& spacing);
void indentation_to_css(CSS_PROPERTIES& css, const XML_NODE& indentation);
// The children of a "w:pBdr", "w:tblBorders" or "w:tcBorders" element.
void borders_to_css(CSS_PROPERTIES& css, const XML_NODE& borders);
// The "w:tblPr" of a table style.
void table_properties_to_css(CSS_PROPERTIES& css, const DOCX_TABLE_PROPERTIES& properties);

// Attribute texts for the opening tags of the body, each attribute after a blank; empty when
// nothing applies. The paragraph's classes are recorded in the style sheet as used.
std::string make_paragraph_attributes(CDocxStyleSheet& sheet, const DOCX_PARAGRAPH_PROPERTIES& properties);
std::string make_run_attributes(const XML_NODE_GROUP& run_properties);
std::string make_row_attributes(const XML_NODE_GROUP& row_properties);
std::string make_cell_attributes(const DOCX_CELL_PROPERTIES& properties);

// Adds the properties of a style attribute text ("width:100pt;height:50pt").
void parse_inline_style(std::string_view text, CSS_PROPERTIES& css);
// Every property as "name:value;" in name order, without blanks.
std::string format_inline_style(const CSS_PROPERTIES& css);

}  // namespace qelt

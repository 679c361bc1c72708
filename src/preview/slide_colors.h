#pragma once
// Colours of the slide preview: a DrawingML colour choice ("a:srgbClr", "a:schemeClr",
// "a:scrgbClr", "a:prstClr", "a:hslClr", "a:sysClr" with their modifiers) resolved through the
// slide's colour map and theme into six hexadecimal digits, red first, without "#".
//
// Every colour text these functions give is six hexadecimal digits: the writers put it behind
// "#" into attributes and styles, so a document value of any other shape gives no colour.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

struct XML_NODE;
class CPptxSlidePart;
class CPptxSlideLayout;
struct DML_FORMAT_SCHEME;

// The CSS colour keywords in their capitalised form ("AliceBlue", "Red"), "black" in lower case
// and "white" beside "White", to six lower-case digits. Keys compare byte for byte.
const std::map<std::string_view, std::string_view>& named_color_table();

// True for exactly six hexadecimal digits of either case.
bool is_color_text(std::string_view text);

// A DrawingML percentage, thousandths of a percent ("50000") or a number with "%" ("50%"):
// scaled to `scale` in integer arithmetic, or as a fraction. None when the text holds no number.
std::optional<int> parse_percent_int(std::string_view text, int scale);
std::optional<double> parse_percent_double(std::string_view text);

// The layout of the slide (or notes slide) whose colours are resolved; none for other parts.
const CPptxSlideLayout* colour_part_layout(const CPptxSlidePart& part);
// The first format scheme of the master's theme, reached through that layout; none when a link
// is missing.
const DML_FORMAT_SCHEME* master_format_scheme(const CPptxSlidePart& part);

// The colour that the container's colour child gives, modifiers applied; `placeholder` stands in
// for the scheme colour "phClr" when it is not empty. None: no colour.
std::optional<std::string> resolve_color(const CPptxSlidePart& part, const XML_NODE& container,
                                         std::string_view placeholder);
// A scheme colour name ("tx1", "accent2", "phClr") through the colour map and the theme.
std::optional<std::string> resolve_scheme_color(const CPptxSlidePart& part, std::string name,
                                                std::string_view placeholder);
// The element whose attributes map scheme names for this slide, or none.
const XML_NODE* find_color_map(const CPptxSlidePart& part);
// The colour of a scheme name in the layout's theme override, else the master's theme.
std::optional<std::string> get_theme_color(const CPptxSlidePart& part, std::string_view name);

}  // namespace qelt

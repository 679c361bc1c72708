#pragma once
// The character properties of a slide text run that its font class carries beside the size and
// alignment: decoration, font family and vertical alignment.

#include <string>
#include <string_view>

namespace qelt {

struct XML_NODE;
class CPptxSlidePart;

// "underline", "line-through", both, or "inherit" when the run's own properties set neither.
std::string run_text_decoration(const XML_NODE& run);
// The run's Latin typeface as a quoted CSS string, else the theme's major font (titles) or minor
// font (other kinds, or as the font reference names), else "inherit".
std::string run_font_family(const CPptxSlidePart& part, const XML_NODE& run, std::string_view kind,
                            const XML_NODE* font_reference);
// The run's baseline shift as a percentage ("30.00%"), else "baseline".
std::string run_vertical_align(const XML_NODE& run);

}  // namespace qelt

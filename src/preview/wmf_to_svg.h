#pragma once
// Windows Metafile pictures as SVG for the preview pages, which browsers cannot show as they are:
// lines, polylines, polygons and text with their pens, solid and hatched brushes and fonts, sized
// by the window's origin and extent. Other records are passed over.

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

inline constexpr std::string_view kIncorrectWmf = "Incorrect wmf file.";

// Replaces the metafile's bytes with an SVG document; an error text, empty on success, with the
// bytes unchanged on failure.
std::string convert_wmf_to_svg(std::vector<std::uint8_t>& picture);

}  // namespace qelt

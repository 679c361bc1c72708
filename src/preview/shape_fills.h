#pragma once
// Fills of the slide preview: the lookups around `CSvgGenerator::create_fill` that the shape,
// table, outline and text writers and the slide background share.

#include "preview/svg_generator.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace qelt {

// The first fill that the container's children make in document order ("p:spPr", "p:bgPr"), each
// with the container as parent and no placeholder colour; none when no child makes one.
std::unique_ptr<CSvgGenerator::CFillType> find_fill(const CPptxSlidePart& part, const XML_NODE& container,
                                                    CSvgGenerator::RelationshipSource source);

// The background fill style that a background reference ("p:bgRef", "idx" above 1000) names in
// the master's theme, its "phClr" standing for the reference's scheme colour.
std::unique_ptr<CSvgGenerator::CFillType> create_background_ref_fill(const CPptxSlidePart& part,
                                                                     const XML_NODE& reference);

// The "a:alpha" of the element's "a:srgbClr" ("a:solidFill", "a:gs") as 0–1; none without one.
std::optional<float> read_solid_fill_alpha(const XML_NODE& element);

// The part name of the picture that an "a:blipFill" embeds, through the relationships of the
// part that `source` chooses; none when any link is missing.
std::optional<std::string> resolve_blip_target(const CPptxSlidePart& part, CSvgGenerator::RelationshipSource source,
                                               const XML_NODE& blip_fill);

// x1, y1, x2, y2 in whole percent of the box: the line of a CSS gradient of that angle (0 up,
// clockwise) through the box's centre, corner to corner as CSS draws it.
std::array<int, 4> gradient_line_percentages(int css_angle, int width, int height);

}  // namespace qelt

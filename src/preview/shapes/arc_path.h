#pragma once
// Elliptical arcs as SVG path data, in steps of at most a quarter turn.

#include <string>
#include <string_view>

namespace qelt {

// The arc of the ellipse around (centre_x, centre_y) from one whole-degree angle to another
// (clockwise on screen from the positive x axis), opened by `command` ("M" or "L") at its start
// point; " z" closes it when `close` is set. Equal angles give an empty text, and so does a span
// of more than 65536 quarter turns, which no shape draws on purpose.
std::string make_arc_path(int centre_x, int centre_y, int radius_x, int radius_y, int start_angle, int end_angle,
                          bool close, std::string_view command);

}  // namespace qelt

/*
 * Builds SVG path data for part of an ellipse. The span is checked first, then the start point is
 * written after the command, and each pass of the loop adds one arc ending at the next angle.
 * Every point comes from the same helper, which works from whole degrees, so rounding does not
 * build up from step to step.
 */
#include "preview/shapes/arc_path.h"

#include "preview/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qelt {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::int64_t kQuarterTurn = 90;
constexpr std::int64_t kMostSteps = std::int64_t{1} << 16;

// Each product is truncated before the centre is added; the sum can leave 32 bits for centres
// near the limits, so it is formed in 64.
std::int64_t arc_coordinate(int centre, double unit, int radius) {
    return centre + static_cast<std::int64_t>(unit * radius);
}

void append_point(std::string& path, int centre_x, int centre_y, int radius_x, int radius_y, std::int64_t angle) {
    const double radians = static_cast<double>(angle) * kPi / 180.0;
    append_decimal(path, arc_coordinate(centre_x, std::cos(radians), radius_x));
    path += ' ';
    append_decimal(path, arc_coordinate(centre_y, std::sin(radians), radius_y));
}

}  // namespace

std::string make_arc_path(int centre_x, int centre_y, int radius_x, int radius_y, int start_angle, int end_angle,
                          bool close, std::string_view command) {
    // The span of two 32-bit angles needs 33 bits.
    const std::int64_t span = std::int64_t{end_angle} - start_angle;
    if (span == 0) return {};
    const std::int64_t steps = (std::abs(span) + kQuarterTurn - 1) / kQuarterTurn;
    if (steps > kMostSteps) return {};

    std::string path(command);
    append_point(path, centre_x, centre_y, radius_x, radius_y, start_angle);
    const bool increasing = span > 0;
    // No step exceeds 90 degrees, so the large-arc flag stays 0 and the sweep flag alone carries
    // the direction.
    const std::string_view step_text = increasing ? " 0 0 1 " : " 0 0 0 ";
    std::int64_t angle = start_angle;
    while (angle != end_angle) {
        const std::int64_t remaining = end_angle - angle;
        // The last step is cut to what remains, so the angle lands exactly on end_angle and the
        // loop ends: 45 to 270 stops at 135, 225 and 270.
        angle += increasing ? std::min(kQuarterTurn, remaining) : std::max(-kQuarterTurn, remaining);
        path += " A ";
        append_decimal(path, radius_x);
        path += ' ';
        append_decimal(path, radius_y);
        path += step_text;
        append_point(path, centre_x, centre_y, radius_x, radius_y, angle);
    }
    if (close) path += " z";
    return path;
}

}  // namespace qelt

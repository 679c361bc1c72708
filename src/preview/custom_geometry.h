#pragma once
// The drawing commands of a custom geometry's path, collected before any text is written; their
// coordinates are numbers or guide names evaluated through the geometry's guides.

#include "preview/guide_formula.h"

#include <optional>
#include <string_view>

namespace qelt {

struct PathCommand {
    enum class Kind { move = 0, line = 1, cubic = 2, arc = 3, close = 5 };

    Kind kind = Kind::move;
    std::string_view x;  // move, line, cubic: the point's attributes as written
    std::string_view y;
    std::optional<std::string_view> width_radius;  // arc: "wR", "hR", "stAng", "swAng"
    std::optional<std::string_view> height_radius;
    std::optional<std::string_view> start_angle;
    std::optional<std::string_view> sweep_angle;

    // The point's coordinate; 0 when it cannot be evaluated (an unknown guide, a faulty formula, a
    // recursion, guides nested too deeply).
    double eval_x(CFmlaEvaluator::CCache& cache) const;
    double eval_y(CFmlaEvaluator::CCache& cache) const;
};

}  // namespace qelt

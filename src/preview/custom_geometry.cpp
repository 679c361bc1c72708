/*
 * Turns a custom geometry element into SVG path text in whole pixels. The guides are defined
 * first, unevaluated; then the path's children are flattened into a list of PathCommand, and
 * CPathWriter walks that list, evaluating each coordinate, scaling it from path units to the
 * requested size and truncating it. A point that cannot be evaluated becomes 0 and the rest of the
 * path is still written. The commands only view attribute text, so the XML tree has to outlive the
 * writing.
 */
#include "preview/custom_geometry.h"

#include "office/xml_document.h"
#include "office/xml_text.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/shapes/arc_path.h"
#include "preview/svg_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace qelt {

namespace {

// Catching here, per coordinate, confines a failure to one number. The cache stays usable
// afterwards, because the evaluator resets a guide that threw.
double evaluate_coordinate(CFmlaEvaluator::CCache& cache, std::string_view text) {
    try {
        return cache.argument(text);
    } catch (const CFormulaError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Truncated toward zero; a value that no 32-bit integer holds is held at the nearer limit, and
// one that is not a number is 0.
int truncated_int(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    // The clamp has to precede the cast, since converting a double outside the range of int is
    // undefined. So -7.9 gives -7 and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), kLowest, kHighest));
}

struct Scale {
    double horizontal = 1;
    double vertical = 1;
};

// The reciprocal first, then the product: dividing the width by w can differ in the last bit and
// so by a pixel after truncation.
Scale path_scale(const XML_NODE& path, int width, int height) {
    const auto w_text = attribute_text(&path, "w");
    const auto h_text = attribute_text(&path, "h");
    // Both sizes are needed: with either missing or unreadable, both axes keep the factor 1 and
    // coordinates count as pixels.
    if (!w_text || !h_text) return {};
    const auto w = parse_double(*w_text);
    const auto h = parse_double(*h_text);
    if (!w || !h) return {};
    // A path 200 units wide drawn 100 pixels wide has the factor 0.5.
    return {(1.0 / *w) * width, (1.0 / *h) * height};
}

// Formulas are only stored here, so a guide may refer to one that stands later in the list. Of two
// guides with the same name the first counts.
void define_guides(CFmlaEvaluator& evaluator, const XML_NODE& geometry) {
    const XML_NODE* list = find_xml_child(geometry, "a:gdLst");
    if (!list) return;
    for (const XML_NODE& guide : list->children) {
        if (guide.name != "a:gd") continue;
        const auto name = attribute_text(&guide, "name");
        const auto formula = attribute_text(&guide, "fmla");
        if (name && formula) evaluator.define_guide(*name, *formula);
    }
}

// Each usable point becomes its own command, so an "a:lnTo" with three points yields three lines.
// A point lacking either coordinate is left out rather than placed at 0.
void collect_points(std::vector<PathCommand>& commands, const XML_NODE& element, PathCommand::Kind kind) {
    for (const XML_NODE& point : element.children) {
        if (point.name != "a:pt") continue;
        const auto x = attribute_text(&point, "x");
        const auto y = attribute_text(&point, "y");
        if (!x || !y) continue;
        PathCommand command;
        command.kind = kind;
        command.x = *x;
        command.y = *y;
        commands.push_back(command);
    }
}

// The list keeps document order, which write_cubic relies on when it groups neighbouring points.
std::vector<PathCommand> collect_commands(const XML_NODE& path) {
    std::vector<PathCommand> commands;
    for (const XML_NODE& child : path.children) {
        if (child.name == "a:moveTo") {
            collect_points(commands, child, PathCommand::Kind::move);
        } else if (child.name == "a:lnTo") {
            collect_points(commands, child, PathCommand::Kind::line);
        } else if (child.name == "a:cubicBezTo") {
            collect_points(commands, child, PathCommand::Kind::cubic);
        } else if (child.name == "a:arcTo") {
            PathCommand arc;
            arc.kind = PathCommand::Kind::arc;
            // Kept as optionals so that write_arc can tell a missing attribute from a present one.
            arc.width_radius = attribute_text(&child, "wR");
            arc.height_radius = attribute_text(&child, "hR");
            arc.start_angle = attribute_text(&child, "stAng");
            arc.sweep_angle = attribute_text(&child, "swAng");
            commands.push_back(arc);
        } else if (child.name == "a:close") {
            PathCommand close;
            close.kind = PathCommand::Kind::close;
            commands.push_back(close);
        }
    }
    return commands;
}

// One cache serves the whole path, so a guide used by many points is computed once. A writer is
// good for a single path, because write moves its text out.
class CPathWriter {
public:
    CPathWriter(const CFmlaEvaluator& evaluator, Scale scale) : cache_(evaluator), scale_(scale) {}

    std::string write(const std::vector<PathCommand>& commands) {
        // The loop header does not advance i; each case does, by at least one, and that is what
        // ends the loop.
        for (std::size_t i = 0; i < commands.size();) {
            const PathCommand& command = commands[i];
            switch (command.kind) {
            case PathCommand::Kind::move:
            case PathCommand::Kind::line:
                text_ += command.kind == PathCommand::Kind::move ? " M" : " L";
                append_point(command, ',');
                ++i;
                break;
            case PathCommand::Kind::cubic:
                i = write_cubic(commands, i);
                break;
            case PathCommand::Kind::arc:
                write_arc(command);
                ++i;
                break;
            case PathCommand::Kind::close:
                text_ += 'z';
                ++i;
                break;
            }
        }
        return std::move(text_);
    }

private:
    void append_point(const PathCommand& command, char separator) {
        // Scaling comes before truncation: x 101 at the factor 0.5 is 50.5 and is written as 50.
        // Truncating first would lose fractions that the scale may enlarge to whole pixels.
        append_decimal(text_, truncated_int(command.eval_x(cache_) * scale_.horizontal));
        text_ += separator;
        append_decimal(text_, truncated_int(command.eval_y(cache_) * scale_.vertical));
    }

    // Cubic points go by threes, whichever element they came from; the index after what was used.
    std::size_t write_cubic(const std::vector<PathCommand>& commands, std::size_t i) {
        // With fewer than three commands left no curve can be formed, and only this point is
        // skipped. A cubic point followed by a final close therefore still lets the close be
        // written.
        if (i + 2 >= commands.size()) return i + 1;
        for (std::size_t next = i + 1; next <= i + 2; ++next) {
            // The points taken so far are dropped; writing goes on at the other command.
            if (commands[next].kind != PathCommand::Kind::cubic) return next;
        }
        text_ += " C";
        append_point(commands[i], ',');
        text_ += ' ';
        append_point(commands[i + 1], ',');
        text_ += ' ';
        append_point(commands[i + 2], ',');
        return i + 3;
    }

    // Arc attributes are plain numbers here. An arc without all four, or with one that is no
    // finite number, is not drawn; the angles are held to one turn so that a crafted sweep cannot
    // write an arc segment per quarter turn without end.
    void write_arc(const PathCommand& arc) {
        if (!arc.width_radius || !arc.height_radius || !arc.start_angle || !arc.sweep_angle) return;
        const auto width_radius = parse_double(*arc.width_radius);
        const auto height_radius = parse_double(*arc.height_radius);
        const auto start = parse_double(*arc.start_angle);
        const auto sweep = parse_double(*arc.sweep_angle);
        if (!width_radius || !height_radius || !start || !sweep) return;
        if (!std::isfinite(*width_radius) || !std::isfinite(*height_radius) || !std::isfinite(*start) ||
            !std::isfinite(*sweep))
            return;
        const int radius_x = truncated_int(*width_radius * scale_.horizontal);
        const int radius_y = truncated_int(*height_radius * scale_.vertical);
        const int start_degrees = std::clamp(truncated_int(*start / 60000.0), 0, 360);
        const int sweep_degrees = std::clamp(truncated_int(*sweep / 60000.0), -360, 360);
        // The angles arrive in 60000ths of a degree and the end is passed as start plus sweep:
        // "stAng" 5400000 with "swAng" 10800000 gives 90 and 180, so the call receives 90 and 270.
        text_ += make_arc_path(radius_x, radius_y, radius_x, radius_y, start_degrees, start_degrees + sweep_degrees,
                               false, "M");
    }

    CFmlaEvaluator::CCache cache_;
    Scale scale_;
    std::string text_;
};

}  // namespace

double PathCommand::eval_x(CFmlaEvaluator::CCache& cache) const { return evaluate_coordinate(cache, x); }

double PathCommand::eval_y(CFmlaEvaluator::CCache& cache) const { return evaluate_coordinate(cache, y); }

// The guides must all be in place before the writer evaluates its first point, as the cache is
// sized from them at first use. A geometry without a path gives an empty text.
std::string CSvgGenerator::custom_geometry_to_path(const XML_NODE& geometry, int width, int height) {
    const XML_NODE* path = find_xml_path(&geometry, {"a:pathLst", "a:path"});
    if (!path) return {};
    CFmlaEvaluator evaluator;
    define_guides(evaluator, geometry);
    return CPathWriter(evaluator, path_scale(*path, width, height)).write(collect_commands(*path));
}

}  // namespace qelt

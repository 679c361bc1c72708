#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_wedge_ellipse_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_wedge_rect_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_wedge_round_rect_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_callout1(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

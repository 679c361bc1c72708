#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_quad_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_right_up_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_up_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_up_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_uturn_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

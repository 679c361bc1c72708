#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_curved_right_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_curved_left_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_curved_up_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_curved_down_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_circular_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_left_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_right_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_right_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_up_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_down_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_up_down_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_quad_arrow_callout(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

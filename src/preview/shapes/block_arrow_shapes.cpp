#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_left_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_right_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_right_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_up_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_down_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_up_down_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_notched_right_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_striped_right_arrow(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

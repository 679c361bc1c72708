#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_frame(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_half_frame(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_diag_stripe(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_plus(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_can(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_cube(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bevel(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_folded_corner(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_plaque(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_triangle(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_rt_triangle(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_parallelogram(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_diamond(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_pentagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_hexagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_heptagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_octagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_decagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_dodecagon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_trapezoid(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_home_plate(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_chevron(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

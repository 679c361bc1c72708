#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_star4(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star5(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star6(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star7(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star8(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star10(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star12(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star16(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star24(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_star32(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_irregular_seal1(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_irregular_seal2(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

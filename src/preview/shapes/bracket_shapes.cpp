#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_bracket_pair(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_brace_pair(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_bracket(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_right_bracket(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_left_brace(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_right_brace(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

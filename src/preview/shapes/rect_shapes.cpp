#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_rect(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_round_rect(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_ellipse(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_round1_rect(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_snip_round_rect(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

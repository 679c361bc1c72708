#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_ribbon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_ellipse_ribbon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_vertical_scroll(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_wave(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

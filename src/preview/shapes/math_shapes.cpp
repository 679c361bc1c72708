#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_math_plus(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

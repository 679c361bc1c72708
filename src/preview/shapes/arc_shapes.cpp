#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_pie(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_chord(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_block_arc(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_donut(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

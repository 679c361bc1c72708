#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_no_smoking(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_smiley_face(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_heart(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_lightning_bolt(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_sun(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_moon(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_teardrop(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

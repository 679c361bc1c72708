#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_line(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_connector2(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_connector3(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_connector4(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_bent_connector5(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_curved_connector3(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_curved_connector4(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

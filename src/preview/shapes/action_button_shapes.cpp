#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_action_button_home(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_help(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_information(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_back_previous(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_forward_next(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_beginning(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_end(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_return(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_document(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_sound(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_action_button_movie(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

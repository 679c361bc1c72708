#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

std::string generate_flow_chart_document(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_multidocument(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_terminator(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_punched_tape(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_collate(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_magnetic_drum(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_online_storage(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_delay(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_magnetic_tape(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

std::string generate_flow_chart_display(const CShapeGeneratorContext&, const std::string&) {
    return {};
}

}  // namespace qelt

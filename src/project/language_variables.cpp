/*
 * Chooses a language code for each side of the project, then looks up the English and Chinese
 * display names of that code for the template variables.
 */
#include "project/language_variables.h"

#include <string_view>

#include "base/language_names.h"
#include "project/project_file.h"
#include "text/language_codes.h"

namespace qelt {

namespace {

constexpr int kEnglishName = 0;
constexpr int kChineseName = 1;

// The custom code is taken by reference because the returned view points into it; a copy would be
// gone on return.
std::string_view language_code(const std::string& custom_code, std::uint16_t language) {
    if (!custom_code.empty()) return custom_code;
    const char* code = get_language_code(language);
    return code != nullptr ? code : "unk";
}

// Each name is looked up separately, and a missing one leaves the map as it was, including any
// value set under that key earlier.
void set_language_names(TEMPLATE_VARIABLES& variables, const std::string& name, std::string_view code) {
    if (const char* english = get_language_display_name(code, kEnglishName)) variables[name] = english;
    if (const char* chinese = get_language_display_name(code, kChineseName)) variables[name + ":1"] = chinese;
}

}  // namespace

std::string_view get_mt_source_language_code(const CProjectFile& project) {
    return language_code(project.custom_source_language, project.source_language);
}

std::string_view get_mt_target_language_code(const CProjectFile& project) {
    return language_code(project.custom_target_language, project.target_language);
}

void fill_language_variables(const CProjectFile& project, TEMPLATE_VARIABLES& variables) {
    set_language_names(variables, "SourceLanguage", get_mt_source_language_code(project));
    set_language_names(variables, "TargetLanguage", get_mt_target_language_code(project));
}

}  // namespace qelt

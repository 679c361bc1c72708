#pragma once
// The project's languages as other subsystems name them: the codes that machine translation
// passes to engines, and the display names that prompt templates take.

#include <map>
#include <string>
#include <string_view>

namespace qelt {

class CProjectFile;

// Template variable name -> UTF-8 value.
using TEMPLATE_VARIABLES = std::map<std::string, std::string, std::less<>>;

// The codes of the project's languages for machine translation: the custom code set on the
// project settings page when there is one, else the code of the language id, else "unk". The
// text lives as long as the project keeps its custom code.
std::string_view get_mt_source_language_code(const CProjectFile& project);
std::string_view get_mt_target_language_code(const CProjectFile& project);

// Sets "SourceLanguage" and "TargetLanguage" to the English names of the project's languages and
// "SourceLanguage:1" and "TargetLanguage:1" to their Chinese names. A language is named by the
// project's custom code when it has one, else by the code of its id ("unk" for none); a code the
// language table lacks leaves its two variables unset.
void fill_language_variables(const CProjectFile& project, TEMPLATE_VARIABLES& variables);

}  // namespace qelt

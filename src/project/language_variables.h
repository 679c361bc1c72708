#pragma once
// The variables that prompt templates take from a project: the display names of its languages.

#include <map>
#include <string>

namespace qelt {

class CProjectFile;

// Template variable name -> UTF-8 value.
using TEMPLATE_VARIABLES = std::map<std::string, std::string, std::less<>>;

// Sets "SourceLanguage" and "TargetLanguage" to the English names of the project's languages and
// "SourceLanguage:1" and "TargetLanguage:1" to their Chinese names. A language is named by the
// project's custom code when it has one, else by the code of its id ("unk" for none); a code the
// language table lacks leaves its two variables unset.
void fill_language_variables(const CProjectFile& project, TEMPLATE_VARIABLES& variables);

}  // namespace qelt

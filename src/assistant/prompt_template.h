#pragma once
// The template language of prompts: "{{Name}}" stands for a variable's value, "{{?Name}} …
// {{/Name}}" keeps its body only when the variable has a value and "{{!Name}} … {{/Name}}" only
// when it has none. Only the nine prompt variables act as placeholders; braces around anything
// else are plain text. A variable that is absent and one that is empty count alike.

#include "project/language_variables.h"

#include <string>
#include <string_view>

namespace qelt {

// Whether the name is one of the nine prompt variables (byte for byte, case included).
bool is_prompt_variable_name(std::string_view name);

// Whether the variable is present with a non-empty value.
bool has_prompt_value(const TEMPLATE_VARIABLES& variables, std::string_view name);

// The template with its sections decided and its placeholders replaced, trimmed of spaces, tabs,
// CR and LF at both ends. Values go in as they are and are never expanded again. Runs in time
// linear in the template and the values, whatever their content.
std::string expand_prompt_template(const TEMPLATE_VARIABLES& variables, std::string_view prompt_template);

}  // namespace qelt

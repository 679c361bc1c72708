#pragma once
// Whether a language-model command runs on the sentence the prompt variables describe.

#include "llm/llm_commands.h"
#include "project/language_variables.h"

#include <functional>
#include <string_view>

namespace qelt {

class CProjectFile;

// Whether the whole source text is non-translatable for the project's language pair.
using NON_TRANSLATABLE_TEST = std::function<bool(std::u16string_view source)>;

// The test of the project's language pair.
NON_TRANSLATABLE_TEST project_non_translatable_test(const CProjectFile& project);

// A sentence needs a "SourceSentence". Then, in this order: 0x10 wants no "TargetSentence" (else
// 0x20 wants one); 0x1 wants a source of at least min_source_length UTF-16 units; 0x2 wants a
// source that is neither empty nor wholly non-translatable.
bool command_runs_on_sentence(const llm::LLM_COMMAND& command, const TEMPLATE_VARIABLES& variables,
                              const NON_TRANSLATABLE_TEST& non_translatable);

}  // namespace qelt

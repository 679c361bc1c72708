/*
 * Decides from a command's flags and the prompt variables whether the command runs on a sentence,
 * leaving at the first condition that fails. The language check comes in as a function, which may
 * be empty.
 */
#include "assistant/llm_command_conditions.h"

#include "assistant/prompt_template.h"
#include "dictionary/regex_rules.h"
#include "project/project_file.h"
#include "textcore/utf8.h"

namespace qelt {

NON_TRANSLATABLE_TEST project_non_translatable_test(const CProjectFile& project) {
    // The language pair is captured by value, so a test already made does not follow later changes
    // to the project's languages.
    return [source = project.source_language, target = project.target_language](std::u16string_view text) {
        return is_non_translatable(text, source, target);
    };
}

bool command_runs_on_sentence(const llm::LLM_COMMAND& command, const TEMPLATE_VARIABLES& variables,
                              const NON_TRANSLATABLE_TEST& non_translatable) {
    const auto source = variables.find("SourceSentence");
    // Only a missing variable refuses here; a source that is present but empty still runs unless a
    // flag below stops it.
    if (source == variables.end())
        return false;
    const bool translated = has_prompt_value(variables, "TargetSentence");
    if (command.flags & llm::LLM_CMD_ONLY_UNTRANSLATED) {
        if (translated)
            return false;
    } else if ((command.flags & llm::LLM_CMD_ONLY_TRANSLATED) && !translated) {
        return false;
    }
    const std::u16string wide_source = utf8_to_wide_replacing(source->second);
    // Lengths count UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two.
    if ((command.flags & llm::LLM_CMD_MIN_SOURCE_LENGTH) && wide_source.size() < command.min_source_length)
        return false;
    if (command.flags & llm::LLM_CMD_SKIP_NON_TRANSLATABLE) {
        if (wide_source.empty() || (non_translatable && non_translatable(wide_source)))
            return false;
    }
    return true;
}

}  // namespace qelt

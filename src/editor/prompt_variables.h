#pragma once
// The variables that the prompts of the language models and the AI assistant are expanded with:
// the project's languages, the current sentence with what is selected in its editors, and the
// terms found in it.

#include <functional>
#include <string_view>
#include <vector>

#include "editor/term_list_items.h"
#include "project/language_variables.h"

namespace qelt {

class CProjectFile;
struct CTranslationRecord;

// The current sentence as the prompts see it.
struct PROMPT_SENTENCE {
    // Null when the editor has no current unit.
    const CTranslationRecord* record = nullptr;
    // What the source and target editors select, without style-code characters.
    std::string_view source_selection;
    std::string_view target_selection;
};

// Fills the variables of the moment; a window that expands a prompt asks its owner for them.
using PROMPT_VARIABLE_PROVIDER = std::function<void(TEMPLATE_VARIABLES& variables)>;

// Empties the map, then sets the four language variables (those the language table names),
// "SourceSentence", "TargetSentence" (the source stands in when the record says the source is
// the translation; absent when there is no translation), the two selections trimmed of spaces,
// tabs, CR and LF, and "TermList" when there are terms.
void fill_prompt_variables(const CProjectFile& project, const PROMPT_SENTENCE& sentence,
                           const std::vector<TERM_LIST_ITEM>& terms, TEMPLATE_VARIABLES& variables);

}  // namespace qelt

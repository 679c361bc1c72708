/*
 * Collects the values a prompt template is expanded with, starting from an emptied map so that
 * nothing of an earlier sentence remains.
 */
#include "editor/prompt_variables.h"

#include <string>

#include "project/translation_record.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

void set_sentence_variables(const PROMPT_SENTENCE& sentence, TEMPLATE_VARIABLES& variables) {
    const CTranslationRecord& record = *sentence.record;
    variables["SourceSentence"] = record.source;
    // A stored translation wins over the flag; with neither, the key is left out instead of being
    // set to empty text.
    if (!record.target.empty())
        variables["TargetSentence"] = record.target;
    else if ((record.flags & RECORD_TARGET_IS_SOURCE) != 0)
        variables["TargetSentence"] = record.source;
    variables["SourceSelection"] = std::string(trim_spaces(sentence.source_selection));
    variables["TargetSelection"] = std::string(trim_spaces(sentence.target_selection));
}

}  // namespace

void fill_prompt_variables(const CProjectFile& project, const PROMPT_SENTENCE& sentence,
                           const std::vector<TERM_LIST_ITEM>& terms, TEMPLATE_VARIABLES& variables) {
    variables.clear();
    fill_language_variables(project, variables);
    // Without a record the selections are left out too, even when they hold text.
    if (sentence.record != nullptr)
        set_sentence_variables(sentence, variables);
    add_term_list_variable(terms, variables);
}

}  // namespace qelt

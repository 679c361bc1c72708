/*
 * Checks the map of template variables that fill_prompt_variables builds from a project's
 * languages, the current unit with its selections, and the term list. The tests compare the whole
 * map, so a variable that is missing differs from one that is present and empty: the selections
 * are present, even if empty, whenever there is a unit, while an empty translation, an empty term
 * list or an unnamed language leaves its keys out. The map passed in is both input and output, and
 * what it held before does not survive.
 */
#include "editor/prompt_variables.h"

#include <gtest/gtest.h>

#include <memory>

#include "project/project_file.h"
#include "project/translation_record.h"
#include "testing/language_ids.h"

namespace qelt {
namespace {

using testing::CHINESE;
using testing::ENGLISH;

// The plain key holds the language's English name and the key ending in ":1" its Chinese name.
// These four entries are expected even without a unit, since they come from the project alone.
const TEMPLATE_VARIABLES LANGUAGES = {{"SourceLanguage", "English"},
                                      {"SourceLanguage:1", "英语"},
                                      {"TargetLanguage", "Chinese"},
                                      {"TargetLanguage:1", "简体中文"}};

// Takes the map by value, so a case can list just its own variables in braces and get the full
// expected map back.
TEMPLATE_VARIABLES with_languages(TEMPLATE_VARIABLES variables) {
    variables.insert(LANGUAGES.begin(), LANGUAGES.end());
    return variables;
}

CTranslationRecord record_of(const char* source, const char* target, std::uint32_t flags = 0) {
    CTranslationRecord record;
    record.source = source;
    record.target = target;
    record.flags = flags;
    return record;
}

TEST(PromptVariables, SentenceSelectionsAndTermsOfTheMoment) {
    // The cases keep pointers to these records, so the records must be declared before them and
    // live as long.
    const CTranslationRecord translated = record_of("The bank opens.", "银行开门。");
    const CTranslationRecord empty = record_of("The bank opens.", "");
    const CTranslationRecord same_as_source = record_of("ISO 9001", "", RECORD_TARGET_IS_SOURCE);
    const CTranslationRecord both = record_of("ISO 9001", "ISO 9001 标准", RECORD_TARGET_IS_SOURCE);
    // Each term becomes one line, the last field first and the translation in brackets: u"bank"
    // and u"银行" give "bank(银行)". A line feed joins the lines, with none after the last.
    const std::vector<TERM_LIST_ITEM> terms = {{0, 0, u"", u"银行", u"bank"}, {0, 0, u"", u"开", u"open"}};
    struct Case {
        const char* name;
        PROMPT_SENTENCE sentence;
        std::vector<TERM_LIST_ITEM> terms;
        TEMPLATE_VARIABLES expected;
    };
    const Case cases[] = {
        {"no current unit: the languages alone", {}, {}, LANGUAGES},
        {"no current unit still lists the terms", {}, terms, with_languages({{"TermList", "bank(银行)\nopen(开)"}})},
        {"a translated unit without selections",
         {&translated, "", ""},
         {},
         with_languages({{"SourceSentence", "The bank opens."},
                         {"TargetSentence", "银行开门。"},
                         {"SourceSelection", ""},
                         {"TargetSelection", ""}})},
        {"selections are trimmed of spaces, tabs, CR and LF; inner blanks stay",
         {&translated, " \tthe bank\r\n", "\n银行 开门 "},
         terms,
         with_languages({{"SourceSentence", "The bank opens."},
                         {"TargetSentence", "银行开门。"},
                         {"SourceSelection", "the bank"},
                         {"TargetSelection", "银行 开门"},
                         {"TermList", "bank(银行)\nopen(开)"}})},
        {"a selection of blanks is empty",
         {&translated, " \t\r\n", ""},
         {},
         with_languages({{"SourceSentence", "The bank opens."},
                         {"TargetSentence", "银行开门。"},
                         {"SourceSelection", ""},
                         {"TargetSelection", ""}})},
        {"an untranslated unit has no translation",
         {&empty, "bank", ""},
         {},
         with_languages({{"SourceSentence", "The bank opens."}, {"SourceSelection", "bank"}, {"TargetSelection", ""}})},
        {"the source stands as the translation",
         {&same_as_source, "", ""},
         {},
         with_languages({{"SourceSentence", "ISO 9001"},
                         {"TargetSentence", "ISO 9001"},
                         {"SourceSelection", ""},
                         {"TargetSelection", ""}})},
        {"a typed translation wins over the flag",
         {&both, "", ""},
         {},
         with_languages({{"SourceSentence", "ISO 9001"},
                         {"TargetSentence", "ISO 9001 标准"},
                         {"SourceSelection", ""},
                         {"TargetSelection", ""}})},
    };
    const std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier sentence left in the map goes.
        TEMPLATE_VARIABLES variables = {{"SourceSentence", "earlier"}, {"TermList", "old(旧)"}, {"Other", "x"}};
        fill_prompt_variables(*project, c.sentence, c.terms, variables);
        EXPECT_EQ(variables, c.expected);
    }
}

TEST(PromptVariables, LanguagesTheTableDoesNotNameAreLeftOut) {
    const std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
    // The custom language takes the place of the target set above, although CHINESE has names in
    // the table. Both target keys must then be absent rather than empty or filled from CHINESE,
    // and the source keys stay as they are.
    project->custom_target_language = "xx-unknown";
    const CTranslationRecord record = record_of("Hello", "");
    TEMPLATE_VARIABLES variables;
    fill_prompt_variables(*project, {&record, "", ""}, {}, variables);
    const TEMPLATE_VARIABLES expected = {{"SourceLanguage", "English"},
                                         {"SourceLanguage:1", "英语"},
                                         {"SourceSentence", "Hello"},
                                         {"SourceSelection", ""},
                                         {"TargetSelection", ""}};
    EXPECT_EQ(variables, expected);
}

}  // namespace
}  // namespace qelt

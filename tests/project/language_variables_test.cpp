/*
 * Checks how a project's two languages become display names for templates and codes for machine
 * translation. Each side has a numeric id and an optional custom code, and the table rows build a
 * fresh translation project, set both on it and compare what comes back. fill_language_variables
 * writes into a set that the caller owns, so the last test starts from one that already has
 * entries.
 */
#include "project/language_variables.h"

#include <gtest/gtest.h>

#include "project/project_file.h"

namespace qelt {
namespace {

TEST(LanguageVariables, NamesOfTheProjectLanguages) {
    struct Case {
        const char* name;
        std::uint16_t source;
        std::uint16_t target;
        const char* custom_source;
        const char* custom_target;
        TEMPLATE_VARIABLES variables;
    };
    const Case cases[] = {
        {"ids",
         1,
         2,
         "",
         "",
         {{"SourceLanguage", "Chinese"},
          {"SourceLanguage:1", "简体中文"},
          {"TargetLanguage", "English"},
          {"TargetLanguage:1", "英语"}}},
        {"custom codes win over ids",
         2,
         1,
         "cht",
         "ja",
         {{"SourceLanguage", "Traditional Chinese"},
          {"SourceLanguage:1", "繁体中文"},
          {"TargetLanguage", "Japanese"},
          {"TargetLanguage:1", "日语"}}},
        {"a language without code leaves its names unset", 0, 8, "", "", {{"TargetLanguage", "German"},
                                                                                {"TargetLanguage:1", "德语"}}},
        {"codes match exactly", 2, 2, "EN", "", {{"TargetLanguage", "English"}, {"TargetLanguage:1", "英语"}}},
    };
    // The complete sets are compared, so a name without a value has to be missing, not empty. In
    // the last row the custom code "EN" replaces source id 2 and matches no known code, so the
    // source pair is absent although id 2 alone would give English.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, c.source, c.target);
        project->custom_source_language = c.custom_source;
        project->custom_target_language = c.custom_target;
        TEMPLATE_VARIABLES variables;
        fill_language_variables(*project, variables);
        EXPECT_EQ(variables, c.variables);
    }
}

TEST(LanguageVariables, MachineTranslationCodes) {
    struct Case {
        std::uint16_t source;
        std::uint16_t target;
        const char* custom_source;
        const char* custom_target;
        const char* source_code;
        const char* target_code;
    };
    // The two sides are resolved separately: 8 with no custom code gives "de" while "pt" on the
    // other side is passed through as written. Ids 0 and 9 have no code and give "unk".
    const Case cases[] = {
        {2, 1, "", "", "en", "zh"},
        {2, 1, "yue", "cht", "yue", "cht"},
        {0, 9, "", "", "unk", "unk"},
        {8, 3, "", "pt", "de", "pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source_code) + ">" + c.target_code);
        std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, c.source, c.target);
        project->custom_source_language = c.custom_source;
        project->custom_target_language = c.custom_target;
        EXPECT_EQ(get_mt_source_language_code(*project), c.source_code);
        EXPECT_EQ(get_mt_target_language_code(*project), c.target_code);
    }
}

TEST(LanguageVariables, OtherVariablesStayAndOldNamesAreReplaced) {
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 7, 3);
    // "SourceLanguage" is present with a stale value and must be overwritten, while
    // "SourceSentence" has nothing to do with languages and must survive.
    TEMPLATE_VARIABLES variables = {{"SourceSentence", "Bonjour"}, {"SourceLanguage", "old"}};
    fill_language_variables(*project, variables);
    const TEMPLATE_VARIABLES expected = {{"SourceSentence", "Bonjour"},
                                         {"SourceLanguage", "French"},
                                         {"SourceLanguage:1", "法语"},
                                         {"TargetLanguage", "Russian"},
                                         {"TargetLanguage:1", "俄语"}};
    EXPECT_EQ(variables, expected);
}

}  // namespace
}  // namespace qelt

/*
 * Checks the expansion of prompt templates, in which a name in double braces is replaced by its
 * value and tags with ?, ! and / keep or drop a section depending on whether a variable has a
 * value. The same small set of variables feeds nearly all the tests. Anything that is not a
 * well-formed tag with a known name stays in the text as typed, and the result is trimmed at the
 * end. Two further tests use huge inputs to guard stack use and running time.
 */
#include "assistant/prompt_template.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

// An empty TargetSentence and an absent SourceSelection are both here on purpose: either counts as
// having no value, for a placeholder and for a section.
const TEMPLATE_VARIABLES sentence_variables = {
    {"SourceLanguage", "English"},
    {"TargetLanguage", "Chinese"},
    {"SourceSentence", "The bank is open."},
    {"TargetSentence", ""},
    {"TermList", "bank(银行)"},
};

TEST(PromptTemplate, FormsAndEdgeCases) {
    struct Case {
        const char* name;
        std::string prompt;
        std::string expanded;
    };
    // A closing tag ends a section when its name matches the innermost open one; otherwise it is
    // removed from the output and closes nothing. A section that is left open runs to the last tag
    // in the prompt. So with SourceSelection absent, everything up to {{/TargetSentence}} goes and
    // "tail" remains, but if the opening tag is itself the last one, the section is empty and the
    // text after it stays.
    const Case cases[] = {
        {"empty", "", ""},
        {"blanks only", " \t\r\n ", ""},
        {"no placeholder, trimmed", "  Translate this.\n", "Translate this."},
        {"variables", "Translate into {{TargetLanguage}}: {{SourceSentence}}",
         "Translate into Chinese: The bank is open."},
        {"blanks inside the braces", "{{ SourceLanguage\t}}>{{\nTargetLanguage }}", "English>Chinese"},
        {"absent variable gives nothing", "[{{SourceSelection}}]", "[]"},
        {"empty variable gives nothing", "[{{TargetSentence}}]", "[]"},
        {"unknown name stays", "{{Other}} {{sourcesentence}}", "{{Other}} {{sourcesentence}}"},
        {"three braces stay", "{{{SourceSentence}}}", "{{{SourceSentence}}}"},
        {"empty braces stay", "{{}} {{ }}", "{{}} {{ }}"},
        {"unclosed braces stay", "{{SourceSentence", "{{SourceSentence"},
        {"single closing brace stays", "{{SourceSentence}", "{{SourceSentence}"},
        {"section kept with a value", "A{{?TermList}}\nTerms:\n{{TermList}}{{/TermList}}", "A\nTerms:\nbank(银行)"},
        {"section dropped without a value", "A\n{{?SourceSelection}}Sel: {{SourceSelection}}{{/SourceSelection}}\n", "A"},
        {"negated section without a value", "{{!TargetSentence}}untranslated{{/TargetSentence}}", "untranslated"},
        {"negated section with a value", "x{{!SourceSentence}}no source{{/SourceSentence}}y", "xy"},
        {"blank after the name of a section tag", "{{?TermList }}t{{/TermList\n}}", "t"},
        {"blank between sigil and name is text", "{{? TermList}}t{{/TermList}}", "{{? TermList}}t"},
        {"unknown section stays", "{{?Other}}x{{/Other}}", "{{?Other}}x{{/Other}}"},
        {"stray closing tag removed", "a{{/TermList}}b", "ab"},
        {"closing tag of another name inside dropped", "{{?TermList}}a{{/SourceSentence}}b{{/TermList}}", "ab"},
        {"unclosed section runs to the last tag", "{{?SourceSelection}}a{{SourceSentence}}b{{/TargetSentence}}tail",
         "tail"},
        {"unclosed section as last tag is empty", "head{{?SourceSelection}}tail", "headtail"},
        {"unclosed kept section", "{{?TermList}}a{{/SourceSentence}}b", "ab"},
        {"nested, outer fails", "{{?SourceSelection}}o{{!TargetSentence}}i{{/TargetSentence}}{{/SourceSelection}}!", "!"},
        {"nested, both hold", "{{?TermList}}o{{!TargetSentence}}i{{/TargetSentence}}O{{/TermList}}", "oiO"},
        {"nested, inner fails", "{{?TermList}}o{{?SourceSelection}}i{{/SourceSelection}}O{{/TermList}}", "oO"},
        {"closing tag closes only the innermost", "{{?TermList}}a{{?SourceSentence}}b{{/TermList}}c{{/SourceSentence}}d",
         "abcd"},
        {"same name nested", "{{?TermList}}a{{?TermList}}b{{/TermList}}c{{/TermList}}", "abc"},
        {"sigil alone is text", "{{?}}{{/}}", "{{?}}{{/}}"},
        {"language name with colon", "{{SourceLanguage:1}}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand_prompt_template(sentence_variables, c.prompt), c.expanded);
    }
}

TEST(PromptTemplate, ValuesGoInAsTheyAre) {
    // These values look like tags themselves. They must come out literally, because a second pass
    // over inserted text would let a sentence under translation alter the prompt.
    const TEMPLATE_VARIABLES variables = {
        {"SourceSentence", "{{TargetSentence}} and {{?TermList}}"},
        {"TargetSentence", "目标"},
        {"SourceSelection", "\n  selected  \n"},
    };
    EXPECT_EQ(expand_prompt_template(variables, "{{SourceSentence}}"), "{{TargetSentence}} and {{?TermList}}");
    // Line breaks of a value at the ends of the result go with the final trim; inside they stay.
    EXPECT_EQ(expand_prompt_template(variables, "{{SourceSelection}}"), "selected");
    EXPECT_EQ(expand_prompt_template(variables, "<{{SourceSelection}}>"), "<\n  selected  \n>");
}

TEST(PromptTemplate, KnowsExactlyTheNineNames) {
    for (const char* name : {"SourceLanguage", "TargetLanguage", "SourceLanguage:1", "TargetLanguage:1", "SourceSentence",
                             "TargetSentence", "SourceSelection", "TargetSelection", "TermList"})
        EXPECT_TRUE(is_prompt_variable_name(name)) << name;
    // The lookup is exact in case and does no trimming. The blanks allowed inside braces therefore
    // have to be stripped by the expander before it asks.
    for (const char* name : {"", "Termlist", "SourceLanguage:2", " TermList", "TermList "})
        EXPECT_FALSE(is_prompt_variable_name(name)) << name;
}

TEST(PromptTemplate, DeepNestingNeedsNoStack) {
    // One recursive call per open section would need 100,000 nested frames here, enough to exhaust
    // a usual stack, so open sections have to be tracked without recursion.
    constexpr int depth = 100'000;
    std::string prompt;
    for (int i = 0; i < depth; ++i) prompt += "{{?TermList}}a";
    prompt += "{{SourceLanguage}}";
    for (int i = 0; i < depth; ++i) prompt += "{{/TermList}}b";
    const std::string expanded = expand_prompt_template(sentence_variables, prompt);
    EXPECT_EQ(expanded, std::string(depth, 'a') + "English" + std::string(depth, 'b'));

    // The same depth of sections that fail: everything inside goes, the text after stays.
    std::string failing;
    for (int i = 0; i < depth; ++i) failing += "{{?SourceSelection}}a";
    // The single closing tag ends the innermost section. The other 99,999 stay open and run to the
    // last tag, which is this same one, so z lies outside them all.
    failing += "{{/SourceSelection}}z";
    EXPECT_EQ(expand_prompt_template(sentence_variables, failing), "z");
}

TEST(PromptTemplate, RunsOfBracesTakeLinearTime) {
    // Texts that a backtracking search takes quadratic time over (every opening scans to the one
    // far closing brace): expanded here in one pass each.
    const std::string openings(2'000'000, '{');
    const std::string shared_close = openings + "x}";
    // Here a section opening is followed by a million name characters and no closing brace, so the
    // name scan must not be restarted for each brace.
    const std::string sections = std::string(1'000'000, '{') + "?" + std::string(1'000'000, 'a');
    EXPECT_EQ(expand_prompt_template(sentence_variables, openings), openings);
    EXPECT_EQ(expand_prompt_template(sentence_variables, shared_close), shared_close);
    EXPECT_EQ(expand_prompt_template(sentence_variables, sections), sections);
}

}  // namespace
}  // namespace qelt

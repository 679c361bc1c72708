#include "assistant/llm_command_conditions.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(LLMCommandConditions, FlagsAgainstTheSentence) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint16_t min_length;
        TEMPLATE_VARIABLES variables;
        bool runs;
    };
    // A missing TargetSentence and an empty one both count as untranslated, so both forms are
    // tried.
    const TEMPLATE_VARIABLES untranslated = {{"SourceSentence", "Hello"}};
    const TEMPLATE_VARIABLES empty_target = {{"SourceSentence", "Hello"}, {"TargetSentence", ""}};
    const TEMPLATE_VARIABLES translated = {{"SourceSentence", "Hello"}, {"TargetSentence", "你好"}};
    // Length is counted in UTF-16 units and must reach the minimum: four Chinese characters fail
    // 5, "Hello" meets it, and the emoji, a surrogate pair, meets 2. The mask 0xFFFFFE4C leaves
    // out 0x1, 0x2, 0x10 and 0x20, the bits the other cases use, as well as 0x80 and 0x100.
    const Case cases[] = {
        {"no source sentence", 0, 0, {{"TargetSentence", "x"}}, false},
        {"no flags", 0, 0, translated, true},
        {"0x10 on an untranslated sentence", 0x10, 0, untranslated, true},
        {"0x10 with an empty target", 0x10, 0, empty_target, true},
        {"0x10 on a translated sentence", 0x10, 0, translated, false},
        {"0x20 on a translated sentence", 0x20, 0, translated, true},
        {"0x20 on an untranslated sentence", 0x20, 0, empty_target, false},
        {"0x30 acts as 0x10, translated", 0x30, 0, translated, false},
        {"0x30 acts as 0x10, untranslated", 0x30, 0, untranslated, true},
        {"0x1 with minimum 0", 0x1, 0, {{"SourceSentence", ""}}, true},
        {"0x1 with 5, four units", 0x1, 5, {{"SourceSentence", "四个字儿"}}, false},
        {"0x1 with 5, five units", 0x1, 5, {{"SourceSentence", "Hello"}}, true},
        {"0x1 counts UTF-16 units", 0x1, 2, {{"SourceSentence", "😀"}}, true},
        {"minimum without 0x1", 0, 50, untranslated, true},
        {"0x2 on an empty source", 0x2, 0, {{"SourceSentence", ""}}, false},
        {"0x2 on a non-translatable source", 0x2, 0, {{"SourceSentence", "12345"}}, false},
        {"0x2 on a translatable source", 0x2, 0, untranslated, true},
        {"non-translatable without 0x2", 0, 0, {{"SourceSentence", "12345"}}, true},
        {"other bits mean nothing", 0xFFFFFE4C, 0, {{"SourceSentence", ""}}, true},
    };
    const NON_TRANSLATABLE_TEST digits_only = [](std::u16string_view source) {
        // An empty source also gives true, since it has no character outside the digits.
        return source.find_first_not_of(u"0123456789") == std::u16string_view::npos;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        llm::LLM_COMMAND command;
        command.flags = c.flags;
        command.min_source_length = c.min_length;
        EXPECT_EQ(command_runs_on_sentence(command, c.variables, digits_only), c.runs);
    }
}

}  // namespace
}  // namespace qelt

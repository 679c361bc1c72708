/*
 * Checks how a regular expression and a replacement text cut the wanted part out of a model's
 * answer. The result is built from the first match alone, and the text around it is dropped unless
 * the replacement asks for it. No match, a pattern that does not compile and a search the engine
 * gives up on all yield an empty result, so a caller cannot tell them apart.
 */
#include "assistant/result_transform.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(ResultTransform, PatternsAndReplacements) {
    struct Case {
        const char* name;
        std::string pattern;
        std::string replacement;
        std::string answer;
        std::string expected;
    };
    const std::string labelled = "分析：句子很短。\n译文：银行开门了。";
    // A reference takes two digits if such a group exists, otherwise one: with two groups "$10" is
    // group 1 followed by 0, giving "a0", while with twelve "$12" is the last group. The 200
    // letters without a c make (a+)+ try exponentially many splits, which has to end in an empty
    // result, not a hang or a crash.
    const Case cases[] = {
        {"empty pattern keeps the answer", "", "$1", labelled, labelled},
        {"group reference", "译文：(.*)", "$1", labelled, "银行开门了。"},
        {"empty replacement gives the match", "译文：(.*)", "", labelled, "译文：银行开门了。"},
        {"no match", "Translation: (.*)", "$1", labelled, ""},
        {"pattern that does not compile", "(", "", "((", ""},
        {"unbalanced bracket", "[a", "$&", "a", ""},
        {"whole match", "b+", "<$&>", "abbbc", "<bbb>"},
        {"text before the match", "b+", "$`", "abbbc", "a"},
        {"text after the match", "b+", "$'", "abbbc", "c"},
        {"escaped dollar", "b+", "$$", "abbbc", "$"},
        {"only the first match", "\\d+", "[$&]", "12 34", "[12]"},
        {"group that did not take part", "(x)?(b)", "[$1$2]", "abc", "[b]"},
        {"two-digit reference falls back to one digit", "(a)(b)", "$10", "ab", "a0"},
        {"reference beyond the groups stays", "(a)", "$2$0", "a", "$2$0"},
        {"lone dollar and unknown escapes stay", "a", "$ $x \\n", "a", "$ $x \\n"},
        {"dollar at the end stays", "a", "x$", "a", "x$"},
        {"twelve groups", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "$12$11$1", "abcdefghijkl", "lka"},
        {"Chinese character range over UTF-16", "[一-龥]+", "", "abc汉字def", "汉字"},
        {"character outside the basic plane", "😀(.)", "$1", "x😀y", "y"},
        {"backtracking the engine gives up on", "(a+)+c", "$&", std::string(200, 'a'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply_result_transform(c.pattern, c.replacement, c.answer), c.expected);
    }
}

}  // namespace
}  // namespace qelt

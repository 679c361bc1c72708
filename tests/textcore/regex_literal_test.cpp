#include "textcore/regex_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(RegexLiteral, ReadsTheTextEveryMatchTakes) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view text;
        bool lead_is_characters;
        std::u16string_view lead_pattern;
    };
    const Case cases[] = {
        {uR"([0-9]+ \(A[0-9]+\))", u" (A", true, u"(?:[0-9])"},
        {u"abc", u"abc", true, u""},
        {uR"(a\.b\\)", u"a.b\\", true, u""},
        // A repeated character is no part of the text; of two texts the longer one counts, the first of equals.
        {u"colou?r", u"colo", true, u""},
        {u"ab+c", u"a", true, u""},
        {uR"(x\d+yz)", u"yz", true, uR"((?:x|\d))"},
        {u"a{2}b", u"b", true, u"(?:a)"},
        {u"a*?b", u"b", true, u"(?:a)"},
        {u"a++b", u"b", true, u"(?:a)"},
        {uR"(\s*=\s*)", u"=", true, uR"((?:\s))"},
        {u"[^]a]+b", u"b", true, u"(?:[^]a])"},
        {u"a.b", u"a", true, u""},
        // Assertions take no character.
        {uR"(^\bthe$)", u"the", true, u""},
        {uR"(\bcat\b)", u"cat", true, u""},
        {uR"((?<=\d)元)", u"元", true, u""},
        {u"(?=x)xy", u"xy", true, u""},
        // Groups may take any number of characters: a text after one has no bounded lead.
        {u"(ab)?cd", u"cd", false, u""},
        {u"(?:ab)+c", u"c", false, u""},
        {u"(foo|bar)baz", u"baz", false, u""},
        {u"(?>a+)b", u"b", false, u""},
        {u"中文[一-龥]+（A", u"中文", true, u""},
        // A character of two units is one character.
        {u"\U0001D400+b", u"b", true, u"(?:\U0001D400)"},
        {u"x\U0001D400y", u"x\U0001D400y", true, u""},
        // Patterns without such a text, or with a construct this reader does not follow.
        {u"foo|bar", u"", false, u""},
        {uR"(\d+)", u"", false, u""},
        {u".", u"", false, u""},
        {uR"((\w)\1x)", u"", false, u""},
        {uR"((?<n>a)\k<n>x)", u"", false, u""},
        {u"(?i)abc", u"", false, u""},
        {u"a(?i:b)c", u"", false, u""},
        {uR"(\Qa.b\E)", u"", false, u""},
        {u"x(*ACCEPT)abc", u"", false, u""},
        {u"a(?#c)b", u"", false, u""},
        {u"[[:alpha:]]+x", u"", false, u""},
        {uR"(\x41bc)", u"", false, u""},
        {u"a{,3}b", u"", false, u""},
        {uR"(a\')", u"", false, u""},
        {uR"(\<ab)", u"", false, u""},
        {uR"(\Kab)", u"", false, u""},
        {u"", u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        const REGEX_LITERAL literal = find_regex_literal(c.pattern);
        EXPECT_EQ(literal.text, c.text);
        EXPECT_EQ(literal.lead_is_characters, c.lead_is_characters);
        EXPECT_EQ(literal.lead_pattern, c.lead_pattern);
    }
}

}  // namespace
}  // namespace qelt

/*
 * One table of UTF-8 inputs checks that escape_regex_text puts a single backslash before each
 * regex special character and leaves spaces, hyphens, slashes and non-ASCII characters as they are
 * in the UTF-16 result.
 */
#include "project/regex_text.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(EscapeRegexText, EscapesEverySpecialCharacterOnce) {
    struct Case {
        const char* text;
        std::u16string_view escaped;
    };
    const Case cases[] = {
        {"", u""},
        {"plain words", u"plain words"},
        {"$()*+.?[\\]^{|}", u"\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
        {"a-b/c", u"a-b/c"},
        {"C++ 3.0 (\xE4\xB8\xAD)", u"C\\+\\+ 3\\.0 \\(\u4E2D\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_regex_text(c.text), c.escaped);
    }
}

}  // namespace
}  // namespace qelt

/*
 * Checks that css_string returns a quoted string in which quotes, backslashes, markup characters
 * and control characters are escaped.
 */
#include "preview/css_text.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(CssTextTest, QuotesTextSoThatNoStringOrMarkupCanBeClosed) {
    // The space after an escape ends its hexadecimal digits: in \22 b the b would otherwise count
    // as a third digit.
    const std::pair<std::string_view, std::string> cases[] = {
        {"Calibri", R"("Calibri")"},
        {"", R"("")"},
        {"微软雅黑", "\"微软雅黑\""},
        {R"(a"b)", R"("a\22 b")"},
        {"a'b", R"("a\27 b")"},
        {R"(a\b)", R"("a\5c b")"},
        {"</style><script>", R"("\3c /style\3e \3c script\3e ")"},
        {"a&amp;", R"("a\26 amp;")"},
        {std::string_view("a\nb\0", 4), R"("a\a b\0 ")"},
        {"x);background:url(y", R"("x);background:url(y")"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(css_string(text), expected);
    }
}

}  // namespace
}  // namespace qelt

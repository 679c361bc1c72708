#include "project/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using namespace std::string_view_literals;

TEST(TextToHtml, Conversions) {
    struct Case {
        std::string_view text;
        std::string_view html;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"two  spaces", "two&nbsp;&nbsp;spaces"},
        {"three   spaces", "three&nbsp;&nbsp;&nbsp;spaces"},
        {" lead", "&nbsp;lead"},
        {"a\n b", "a<br/>&nbsp;b"},
        {"trail ", "trail "},
        // Line ends: CR LF and LF CR give one break, a lone CR one of its own.
        {"a\r\nb", "a<br/>b"},
        {"a\n\rb", "a<br/>b"},
        {"a\rb", "a<br/>b"},
        {"a\n\nb", "a<br/><br/>b"},
        {"a\r\n\r\nb", "a<br/><br/>b"},
        // The dropped CR of LF CR ends the line start, a CR LF's does not.
        {"a\r\n b", "a<br/>&nbsp;b"},
        {"a\n\r b", "a<br/> b"},
        {"a\r b", "a<br/>&nbsp;b"},
        {"<a href=\"x\">Tom's & Jerry's</a>",
         "&lt;a href=&quot;x&quot;&gt;Tom&apos;s &amp; Jerry&apos;s&lt;/a&gt;"},
        {"a\tb", "a&#x9;b"},
        {"\x1f\x01"sv, "&#x1f;&#x1;"},
        {"a\0b"sv, "a&#x0;b"},
        {"\x7f", "\x7f"},
        {"中文 text", "中文 text"},
        {"\xE4\xB8\xAD  \xE6\x96\x87", "\xE4\xB8\xAD&nbsp;&nbsp;\xE6\x96\x87"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_to_html(c.text), c.html);
    }
}

}  // namespace
}  // namespace qelt

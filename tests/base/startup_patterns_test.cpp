/*
 * Checks the patterns and constants for template tags, built-in variable names, server addresses
 * and JSON hex digits. The tag tests collect capture group 1 of each match through tags, so they
 * see the order of the matches as well as their text. The address test feeds UTF-16 strings to a
 * matcher that has to accept the whole string, not a part of it.
 */
#include "base/startup_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

std::vector<std::string> tags(const std::string& text, const boost::regex& pattern) {
    std::vector<std::string> found;
    // A default-constructed sregex_iterator is the end marker. The iterator keeps positions in
    // text, which must outlive the loop.
    for (boost::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

TEST(StartupPatterns, TemplateTagsAndControlTags) {
    using List = std::vector<std::string>;
    const std::string text = "Translate {{SourceSentence}} using {{TermList}}.";
    EXPECT_EQ(tags(text, template_tag_pattern()), (List{"SourceSentence", "TermList"}));
    EXPECT_TRUE(tags(text, template_control_tag_pattern()).empty());

    const std::string control = "{{?TermList}}Terms:{{TermList}}{{/TermList}}{{!note}}";
    // The plain {{TermList}} between the control tags is left out, and the leading ?, / or !
    // belongs to the captured name.
    EXPECT_EQ(tags(control, template_control_tag_pattern()), (List{"?TermList", "/TermList", "!note"}));
    EXPECT_EQ(tags("{{ SourceSentence }}", template_tag_pattern()), (List{" SourceSentence "}));
    EXPECT_TRUE(tags("{{}} {{a}b}}", template_tag_pattern()).empty());
}

TEST(StartupPatterns, BuiltinVariables) {
    const auto& names = builtin_template_variables();
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(names.count("SourceLanguage:1"), 1u);
    EXPECT_EQ(names.count("TermList"), 1u);
    EXPECT_EQ(names.count("Other"), 0u);
}

TEST(StartupPatterns, ServerAddresses) {
    struct Case {
        const char16_t* address;
        bool valid;
    };
    const Case cases[] = {
        {u"group.example-1.org", true},
        {u"192.168.0.7:8080", true},
        {u"localhost:1", true},
        {u"Group.example.org", false},
        {u"host:", false},
        {u"host:http", false},
        {u"my host", false},
        {u"", false},
        {u"主机", false},
        {u"host\xD800", false},
    };
    for (const Case& c : cases) {
        // Each UTF-16 unit is narrowed to a char, so for 主机 this is just a label; the matcher gets
        // the original address.
        SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
        EXPECT_EQ(matches_server_address(c.address), c.valid);
    }
}

TEST(StartupPatterns, JsonHexDigitRanges) {
    ASSERT_EQ(json_hex_digits.size(), 22u);
    EXPECT_EQ(json_hex_digits.substr(0, 10), "0123456789");
    EXPECT_EQ(json_hex_digits.substr(10, 6), "ABCDEF");
    EXPECT_EQ(json_hex_digits.substr(16, 6), "abcdef");
    EXPECT_EQ(json_hex_digits.find('g'), std::string_view::npos);
}

}  // namespace
}  // namespace qelt

#include <gtest/gtest.h>

#include <string>

#include "formats/text/txt_blanks.h"

namespace qelt {
namespace {

// A blank run (or a byte that is none) put at every offset inside texts of every length around a
// few eight-byte words, so that it stands at the start, middle and end of a word and across two.
TEST(TxtBlanks, RunsOfBlanksAreFoundWhereverTheyStand) {
    struct Case {
        const char* inserted;
        bool normal;  // the text with it inside keeps its blanks
    };
    const Case cases[] = {
        {" ", true},          {"  ", false},    {"\t", false},   {"\n", false},          {"\r", false},
        {" \t", false},       {"\r\n", false},  {"   ", false},  {"\x01", true},         {"\x1f", true},
        {"!", true},          {"\x7f", true},   {"\xe3\x80\x80", true},                  {" \xe4\xb8\xad ", true},
        {"\xa0 \xa0", true},  {" \xa0 ", true}, {"\xa0  \xa0", false},                   {"\x1f \x1f  x", false},
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const Case& c : cases) {
        for (std::size_t length = 2; length <= letters.size(); ++length) {
            for (std::size_t at = 1; at < length; ++at) {
                const std::string text = letters.substr(0, at) + c.inserted + letters.substr(at, length - at);
                SCOPED_TRACE(::testing::Message() << "inserted \"" << c.inserted << "\" at " << at << " of " << length);
                EXPECT_EQ(has_normal_blanks(text), c.normal);
                std::string buffer;
                const std::string_view normalized = normalized_blanks(text, buffer);
                if (c.normal) {
                    EXPECT_EQ(normalized.data(), text.data());
                    continue;
                }
                EXPECT_EQ(normalized.find("  "), std::string_view::npos);
                EXPECT_EQ(normalized.find_first_of("\t\n\r"), std::string_view::npos);
                EXPECT_EQ(count_non_blank_bytes(normalized), count_non_blank_bytes(text));
            }
        }
    }
}

TEST(TxtBlanks, BlanksAtEitherEndAreNotNormal) {
    const char* const texts[] = {" a", "a ", "\tabcdefghijklmnop", "abcdefghijklmnop\n", " ", "abcdefgh\r"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(has_normal_blanks(text));
    }
    EXPECT_TRUE(has_normal_blanks(""));
}

}  // namespace
}  // namespace qelt

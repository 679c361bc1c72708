/*
 * Checks two helpers for generated text: one finds a stop string at the end of a text, whole or
 * just begun, the other tells whether the last UTF-8 character there is complete. Both tests walk
 * a table and trace the text of the row that fails. The rows share no state, so their order does
 * not matter.
 */
#include "llm/stop_strings.h"

#include <gtest/gtest.h>

namespace qelt::llm {
namespace {

TEST(StopStrings, TheEndOfAnAnswerIsMatchedFullyOrPartly) {
    const std::vector<std::string> stops = {"<|im_end|>", "END"};
    struct Case {
        const char* text;
        int position;      // -1: nothing
        const char* stop;  // null: partial
    };
    // What counts is the end of the text, trailing line feeds aside: in "<|im_end|>END" the whole
    // marker at 0 is passed over for "END" at 10, and in "xEN<|im_e" the broken-off "EN" for the
    // marker begun at 3.
    const Case cases[] = {
        {"", -1, nullptr},
        {"plain answer", -1, nullptr},
        {"answer<|im_end|>", 6, "<|im_end|>"},
        {"answer<|im_", 6, nullptr},
        {"answer<", 6, nullptr},
        {"answer<|im_end|>\n", 6, "<|im_end|>"},
        {"answer<|im_end|>\n\n", 6, "<|im_end|>"},
        {"answer<|im\n", 6, nullptr},
        {"answer\n", -1, nullptr},
        {"an E", 3, nullptr},
        {"<|im_end|>END", 10, "END"},
        {"xEN<|im_e", 3, nullptr},
        {"<|im_end|>", 0, "<|im_end|>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = find_stop_string(c.text, stops);
        ASSERT_EQ(found.has_value(), c.position >= 0);
        if (!found) continue;
        EXPECT_EQ(found->position, static_cast<std::size_t>(c.position));
        EXPECT_EQ(found->stop ? *found->stop : std::string("(partial)"), c.stop ? c.stop : "(partial)");
    }
    EXPECT_FALSE(find_stop_string("text<", {}).has_value());
}

TEST(StopStrings, TheUtf8EndTestWaitsForWholeCharacters) {
    const std::string han = "汉";  // E6 B1 89
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        std::string text;
        bool complete;
    };
    // Continuation bytes without a lead byte, or more than the lead asks for, count as complete:
    // no further byte could repair them.
    const Case cases[] = {
        {"", true},
        {"abc", true},
        {han, true},
        {han.substr(0, 1), false},
        {han.substr(0, 2), false},
        {"a" + han.substr(0, 2), false},
        {"\xC3", false},
        {"\xC3\xA9", true},
        {emoji, true},
        {emoji.substr(0, 3), false},
        {"\x80\x80", true},
        {"\xE6\x80\x80\x80\x80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8_end_complete(c.text), c.complete);
    }
}

}  // namespace
}  // namespace qelt::llm

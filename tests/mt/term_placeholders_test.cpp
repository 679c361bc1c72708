#include "mt/term_placeholders.h"

#include <gtest/gtest.h>

namespace qelt::mt {
namespace {

TEST(TermPlaceholdersTest, RestoreReplacesRecognisedPlaceholders) {
    struct Case {
        const char* output;
        const char* expected;
    };
    const Case cases[] = {
        {"{*0}", "X"},
        {"A {*0} B", "AXB"},
        {"A  {*0}  B", "AXB"},
        {"A   {*0}   B", "A X B"},
        {"A\xef\xbd\x9b\xef\xbc\x8a\xef\xbc\x90\xef\xbd\x9d B", "AXB"},            // full-width brace, star, digit
        {"A \xef\xb9\x9b\xef\xb9\xa1" "0\xef\xb9\x9c B", "AXB"},                    // small forms
        {"A { * 0 } B", "AXB"},
        {"A {\xe3\x80\x80*\xe3\x80\x80" "0\xe3\x80\x80} B", "AXB"},                  // ideographic spaces inside
        {"{*01}", "Y"},
        {"{*0}{*1}", "XY"},
        {"{*1} and {*1}", "YandY"},
        {"{*0 1}", "{*0 1}"},
        {"{{*0}", "{{*0}"},
        {"{*}", "{*}"},
        {"{*-1}", "{*-1}"},
        {"{*5}", "{*5}"},
        {"abc {*1", "abc {*1"},
        {"", ""},
        {"{*99999999999}", "{*99999999999}"},
        {"{*2147483648}", "{*2147483648}"},
        {"\xe4\xb8\xad {*0} \xe6\x96\x87", "\xe4\xb8\xad" "X" "\xe6\x96\x87"},
        {"bad \xff byte {*0}", "bad \xef\xbf\xbd byteX"},
        {"bad \xff byte only", "bad \xff byte only"},
    };
    MT_TAGGED_TEXT tagged;
    tagged.terms = {{0, "X"}, {1, "Y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(restore_mt_output(tagged, c.output), c.expected);
    }
}

TEST(TermPlaceholdersTest, NumbersSkipPlaceholdersTheSentenceAlreadySpells) {
    MT_TAGGED_TEXT tagged;
    tagged.folded_text = u"see{*0}and{*2}";
    EXPECT_EQ(next_placeholder_number(tagged), 1);
    EXPECT_EQ(next_placeholder_number(tagged), 3);
    EXPECT_EQ(next_placeholder_number(tagged), 4);
}

}  // namespace
}  // namespace qelt::mt

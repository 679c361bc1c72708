/*
 * Carries glossary terms through a translation engine and checks both ends. prepare_mt_source
 * swaps matched terms for numbered marks such as {*0}, and restore_mt_output puts the translations
 * back into what the engine returns. An MT_TAGGED_TEXT links the two, holding the text to send,
 * the translations by number and the next number to try. matcher.match has to run on a sentence
 * before prepare_mt_source takes its findings from the matcher.
 */
#include "mt/term_placeholders.h"

#include "project/dictionary_database.h"
#include "project/project_term_matcher.h"
#include "text/language_support.h"

#include <gtest/gtest.h>

namespace qelt::mt {
namespace {

// Up to two blanks on each side go with a placeholder, since prepare_mt_source puts one of its own
// beside the sentence's blank. Of three, one stays: "A   {*0}   B" gives "A X B".
TEST(TermPlaceholdersTest, RestoreReplacesRecognisedPlaceholders) {
    struct Case {
        const char* output;
        const char* expected;
    };
    // Text that names no known term stays as written: {*5} has no entry, and 2147483648 is one
    // more than a 32-bit number holds. Invalid bytes turn into U+FFFD only when something is
    // replaced; otherwise the output comes back byte for byte.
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
        {"(   {*0}{*0}{*1}", "( XXY"},
        {"a   {*0} {*1}", "a XY"},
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

// The sentence itself spells 0 and 2, so handing those out would make them ambiguous on the way
// back. Each call moves the counter in tagged on, giving 1, 3, 4.
TEST(TermPlaceholdersTest, NumbersSkipPlaceholdersTheSentenceAlreadySpells) {
    MT_TAGGED_TEXT tagged;
    tagged.folded_text = u"see{*0}and{*2}";
    EXPECT_EQ(next_placeholder_number(tagged), 1);
    EXPECT_EQ(next_placeholder_number(tagged), 3);
    EXPECT_EQ(next_placeholder_number(tagged), 4);
}

}  // namespace
}  // namespace qelt::mt

namespace qelt::mt {
namespace {

// Words are their own forms; one sentence.
class PlainLanguage final : public CLanguageSupport {
public:
    size_t split_sentences(std::vector<size_t>& starts, std::string_view, bool) const override {
        starts.assign(1, 0);
        return 1;
    }
};

class PrepareMtSourceTest : public ::testing::Test {
protected:
    PrepareMtSourceTest() {
        // Notes in round or square brackets are not part of the translation put back. The third
        // entry is nothing but a note, so "term base" is left in the sentence as it is.
        terms.add_word("machine translation", "机器翻译 (MT)", true, 0, false);
        terms.add_word("translation memory", "[术语] 翻译记忆", true, 0, false);
        terms.add_word("term base", "(only a note)", true, 0, false);
        terms.add_word("memory", "记忆", false, 0, false);  // a dictionary word, not a term
        matcher.dictionaries = {&terms};
    }

    // Declared ahead of the matcher, which is built from language and holds the address of terms,
    // so that both outlive it.
    CDynamicDictionaryDatabase terms;
    PlainLanguage language;
    CProjectTermMatcher matcher{language};
};

TEST_F(PrepareMtSourceTest, TermsBecomePlaceholdersAndComeBack) {
    struct Case {
        const char* sentence;
        bool replaced;
        const char* mt_text;
        std::map<std::int32_t, std::string> terms;
    };
    const Case cases[] = {
        {"No terms here.", false, "No terms here.", {}},
        {"machine translation and translation memory", true, " {*0}  and  {*1} ",
         {{0, "机器翻译"}, {1, "翻译记忆"}}},
        {"See {*0}: machine translation", true, "See {*0}:  {*1} ", {{1, "机器翻译"}}},
        {"the term base   stays", false, "the term base stays", {}},
        {"memory\nmachine translation", true, "memory\n {*0} ", {{0, "机器翻译"}}},
        {"  leading blanks", false, "leading blanks", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        matcher.match(c.sentence, true);
        MT_TAGGED_TEXT tagged;
        // A leftover count must not leak in: the first term still gets number 0, or 1 where the
        // sentence already spells {*0}.
        tagged.next_number = 7;
        EXPECT_EQ(prepare_mt_source(tagged, matcher, c.sentence), c.replaced);
        EXPECT_EQ(tagged.mt_text, c.mt_text);
        EXPECT_EQ(tagged.terms, c.terms);
    }
    matcher.match("machine translation and translation memory", true);
    MT_TAGGED_TEXT tagged;
    ASSERT_TRUE(prepare_mt_source(tagged, matcher, "machine translation and translation memory"));
    EXPECT_EQ(restore_mt_output(tagged, "{*0} 和 {*1}"), "机器翻译和翻译记忆");
    // The engine may drop a placeholder; the one it kept is still restored, and the blanks around
    // it go.
    EXPECT_EQ(restore_mt_output(tagged, "我们的 {*1} 工具"), "我们的翻译记忆工具");
}

}  // namespace
}  // namespace qelt::mt

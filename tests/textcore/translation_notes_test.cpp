#include "textcore/translation_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "textcore/utf8.h"

namespace qelt {
namespace {

TEST(TranslationNotes, StripsNotesEscapesAndBlanks) {
    struct Case {
        std::string text;
        std::string stripped;
    };
    const Case cases[] = {
        {"bank (note) [n.]", "bank"},
        {"  银行 <旧> {口语}\r\n", "银行"},
        {"a(b)c[d]e<f>g{h}i", "aceg" "i"},
        {"bank (unclosed note", "bank"},
        {"(a (b) c)", "c)"},  // a note ends at its first closer; notes do not nest
        {"(]) x", "x"},       // only the opener's own closer ends it
        {"\\(kept\\) word", "(kept) word"},
        {"a\\\\b", "a\\b"},
        {"tail\\", "tail"},  // a backslash at the end is dropped
        {"\\中文", "中文"},
        {"(only a note)", ""},
        {"   ", ""},
        {"", ""},
        {"(", "("},    // one character stays as it is
        {"\\", "\\"},
        {" ", " "},
        {"中", "中"},  // one character of three bytes
        {"中 ", "中"},
        {"\xFF(x)", "\xFF"},  // bytes that are not UTF-8 pass through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strip_translation_notes(c.text), c.stripped);
        if (!is_valid_utf8(c.text))
            continue;
        EXPECT_EQ(wide_to_utf8(strip_translation_notes(utf8_view_to_wide(c.text))),
                  wide_to_utf8(utf8_view_to_wide(c.stripped)));
    }
}

TEST(TranslationNotes, WideFormCountsSurrogatePairsAsOneCharacter) {
    const std::u16string single = u"\U0001F600";  // one character in two units
    EXPECT_EQ(strip_translation_notes(single), single);
    EXPECT_EQ(strip_translation_notes(u"\\\U0001F600 (x)"), u"\U0001F600");
    EXPECT_EQ(strip_translation_notes(u"[\U0001F600] a"), u"a");
}

TEST(TranslationNotes, BracketedTextStripsShortTextsToo) {
    struct Case {
        std::string text;
        std::string stripped;
    };
    const Case cases[] = {
        {"(", ""},  // the only difference from the notes of a translation
        {"\\", ""},  // a lone backslash escapes nothing
        {"\\\\", "\\"},
        {" ", ""},
        {"中", "中"},
        {"[n.] 银行 (金融)", "银行"},
        {"{only}<brackets>", ""},
        {"\\(kept\\)", "(kept)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strip_bracketed_text(c.text), c.stripped);
    }
}

}  // namespace
}  // namespace qelt

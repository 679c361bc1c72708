/*
 * Formatting codes are converted to short name texts and back, and these tests fix both
 * directions. tag_code_to_text gives an empty text for a code it does not know, and parse_tag_code
 * gives 0 for a text it does not accept. The first two tests are plain tables; the last two pass
 * the result of one function to the other, so they catch the two falling out of step. The offset
 * part of a code is left out of its text.
 */
#include "project/tag_code.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(TagCode, NameTextsOfCodes) {
    struct Case {
        TAG_CODE code;
        const char* text;
    };
    // Closing shows as a leading slash for kinds such as bold, but a closing strike with a number
    // reads str:2 like an opening one, and a closing link drops its number. A number of 0 is
    // hidden for strike, giving str, but written for an object, giving o:0. The last four codes
    // name no kind.
    const Case cases[] = {
        {tag_with_offset(TAG_BOLD, 5), "b"},
        {tag_with_offset(TAG_BOLD | TAG_CLOSING_BIT, 5), "/b"},
        {TAG_ITALIC | TAG_CLOSING_BIT, "/i"},
        {TAG_SUPERSCRIPT, "sup"},
        {TAG_SUBSCRIPT | TAG_CLOSING_BIT, "/sub"},
        {TAG_HIDDEN, "h"},
        {TAG_UNDERLINE | TAG_CLOSING_BIT, "/u"},
        {tag_with_number(TAG_LINK, 3), "lnk:3"},
        {tag_with_number(TAG_LINK | TAG_CLOSING_BIT, 3), "/lnk"},
        {tag_with_offset(tag_with_number(TAG_STRIKE, 2), 7), "str:2"},
        {tag_with_number(TAG_STRIKE | TAG_CLOSING_BIT, 2), "str:2"},
        {TAG_STRIKE, "str"},
        {TAG_STRIKE | TAG_CLOSING_BIT, "/str"},
        {tag_with_number(TAG_OBJECT, 1), "o:1"},
        {TAG_OBJECT, "o:0"},
        {tag_with_number(TAG_FOOTNOTE | TAG_CLOSING_BIT, 4), "ref:4"},
        {tag_with_number(TAG_FIELD, 63), "fld:63"},
        {tag_with_offset(tag_with_number(TAG_MARK, 2), 9), "m:2"},
        {tag_with_number(TAG_STYLE, 2), "s:2"},
        {tag_with_number(TAG_FONT, 9), "f:9"},
        {tag_with_number(TAG_FONT_SIZE, 10), "fs:10"},
        {tag_with_number(TAG_COLOR, 11), "clr:11"},
        {0xCD000000u, ""},
        {0x41000000u, ""},
        {0x4C000000u, ""},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(tag_code_to_text(c.code), c.text);
    }
}

TEST(TagCode, CodesOfNameTexts) {
    struct Case {
        const char* text;
        TAG_CODE code;
    };
    // Names must match exactly, in lower case and without spaces or signs. Numbers run to 63 and
    // may have leading zeros, so o:063 gives 63 while lnk:64 gives 0. A number is required for lnk
    // and refused for /lnk, while str and /str work with or without one. The number 0 equals the
    // bare kind, as in ref:0.
    const Case cases[] = {
        {"/lnk", 0xDC000000u},
        {"sup", 0xC4000000u},
        {"b", TAG_BOLD},
        {"/b", TAG_BOLD | TAG_CLOSING_BIT},
        {"h", TAG_HIDDEN},
        {"/sub", TAG_SUBSCRIPT | TAG_CLOSING_BIT},
        {"str", TAG_STRIKE},
        {"str:2", tag_with_number(TAG_STRIKE, 2)},
        {"/str:2", tag_with_number(TAG_STRIKE | TAG_CLOSING_BIT, 2)},
        {"lnk:3", tag_with_number(TAG_LINK, 3)},
        {"lnk:63", tag_with_number(TAG_LINK, 63)},
        {"o:1", tag_with_number(TAG_OBJECT, 1)},
        {"o:063", tag_with_number(TAG_OBJECT, 63)},
        {"ref:0", TAG_FOOTNOTE},
        {"fld:12", tag_with_number(TAG_FIELD, 12)},
        {"m:5", tag_with_number(TAG_MARK, 5)},
        {"clr:5", tag_with_number(TAG_COLOR, 5)},
        {"/str:3", tag_with_number(TAG_STRIKE | TAG_CLOSING_BIT, 3)},
        // Not code names.
        {"lnk:64", 0},
        {"clr:64", 0},
        {"clr:", 0},
        {"/s:1", 0},
        {"/clr:2", 0},
        {"s", 0},
        {":1", 0},
        {"//b", 0},
        {"b/", 0},
        {"B", 0},
        {"str:", 0},
        {"str:2:", 0},
        {"o:1:2", 0},
        {"o: 1", 0},
        {"o:+1", 0},
        {"o:", 0},
        {"o", 0},
        {"/o:1", 0},
        {"/m:1", 0},
        {"m", 0},
        {"lnk", 0},
        {"/lnk:3", 0},
        {"b:1", 0},
        {"bold", 0},
        {"b ", 0},
        {"o:1x", 0},
        {"o:-1", 0},
        {"o:99999999999", 0},
        {"", 0},
        {"/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_tag_code(c.text), c.code);
    }
}

TEST(TagCode, EveryNameTextReadsBackToItsCode) {
    // The text /str:2 is absent because it is written back as str:2 and could not compare equal.
    for (const char* text : {"b", "/b", "i", "/i", "u", "/u", "sup", "/sup", "sub", "/sub", "h", "/h", "str",
                             "/str", "str:2", "o:1", "fld:2", "ref:3", "m:9", "s:4", "f:5", "fs:6", "clr:7", "lnk:8",
                             "/lnk"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tag_code_to_text(parse_tag_code(text)), text);
    }
}

// Reading back a written code gives its kind, closing bit and number, except where the text
// cannot show them: closing codes of kinds that never show the closing bit, closing strikes with a
// number (written like opening ones) and closing links (written without their number).
TEST(TagCode, EveryCodeReadsBackFromItsText) {
    const TAG_CODE kinds[] = {TAG_OBJECT, TAG_FIELD,     TAG_FOOTNOTE,    TAG_MARK,      TAG_BOLD,
                              TAG_ITALIC, TAG_UNDERLINE, TAG_SUPERSCRIPT, TAG_SUBSCRIPT, TAG_STRIKE,
                              TAG_HIDDEN, TAG_STYLE,     TAG_FONT,        TAG_FONT_SIZE, TAG_COLOR,
                              TAG_LINK};
    for (const TAG_CODE kind : kinds) {
        for (const bool closing : {false, true}) {
            for (std::uint32_t number = 0; number <= TAG_MAX_NUMBER; ++number) {
                const TAG_CODE code = tag_with_number(kind | (closing ? TAG_CLOSING_BIT : 0), number);
                SCOPED_TRACE(::testing::Message() << std::hex << code);
                // The offset is added only for writing, so a trace of it in the code read back
                // would fail the checks below.
                const std::string text = tag_code_to_text(tag_with_offset(code, 1234));
                ASSERT_FALSE(text.empty());
                const TAG_CODE read = parse_tag_code(text);
                // These two conditions restate what the text can show, and rely on the order of
                // the kind values from TAG_STYLE up. A closing strike numbered 0 writes /str and
                // shows its closing; numbered 2 it writes str:2 and does not.
                const bool shows_number = (kind & TAG_ELEMENT_BIT) != 0 || kind >= TAG_STYLE || kind == TAG_STRIKE;
                const bool shows_closing = !((kind & TAG_ELEMENT_BIT) != 0 || (kind >= TAG_STYLE && kind != TAG_LINK) ||
                                             (kind == TAG_STRIKE && number != 0));
                // Built up from the bare kind, adding just what the text shows. A closing link
                // numbered 3 writes /lnk, so the expected code has the closing bit and number 0.
                TAG_CODE expected = kind;
                if (closing && shows_closing) expected |= TAG_CLOSING_BIT;
                if (shows_number && !(kind == TAG_LINK && closing)) expected = tag_with_number(expected, number);
                EXPECT_EQ(read, expected) << text;
                EXPECT_EQ(tag_offset(read), 0u);
                // Where nothing was lost, writing the code again, this time without an offset,
                // must give the same text.
                if (read == code) {
                    EXPECT_EQ(tag_code_to_text(read), text);
                }
            }
        }
    }
}

}  // namespace
}  // namespace qelt

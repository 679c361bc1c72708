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
        {"clr:5", tag_with_number(TAG_COLOR, 5)},
        // Not code names.
        {"lnk:64", 0},
        {"o:", 0},
        {"o", 0},
        {"/o:1", 0},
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
    for (const char* text : {"b", "/b", "i", "/i", "u", "/u", "sup", "/sup", "sub", "/sub", "h", "/h", "str",
                             "/str", "str:2", "o:1", "fld:2", "ref:3", "s:4", "f:5", "fs:6", "clr:7", "lnk:8",
                             "/lnk"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tag_code_to_text(parse_tag_code(text)), text);
    }
}

}  // namespace
}  // namespace qelt

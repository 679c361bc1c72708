/*
 * Checks the conversion of UTF-32 to UTF-8 in its older form of up to six bytes, which also
 * encodes surrogates and codes above 0x10FFFF. The cases sit at the limits where the length
 * changes.
 */
#include "base/utf32.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(Utf32Test, EncodesOneToSixBytes) {
    struct Case {
        char32_t code;
        std::string bytes;
    };
    const Case cases[] = {
        {0x0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code));
        // Six bytes carry 31 bits, so 0x80000000 does not fit and gives no bytes.
        EXPECT_EQ(utf32_to_utf8(std::u32string(1, c.code)), c.bytes);
    }
    // The literal is split because the hex escape would otherwise take the b as another digit.
    EXPECT_EQ(utf32_to_utf8(U"a\U00004E2Db"), "a\xE4\xB8\xAD" "b");
}

}  // namespace
}  // namespace qelt

/*
 * Pins down how XML text is decoded and escaped, and how attribute values are compared and read as
 * numbers. Most tests run a table of inputs and expected results, with the case in the trace so
 * that a failing row can be told apart. Decoding is checked on UTF-8 and UTF-16, both as a
 * returned string and as an append to a buffer that already holds text. Several rows sit right at
 * a limit, such as a digit count or the largest integer, so a shifted limit shows up as a failing
 * row.
 */
#include "office/xml_text.h"

#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace qelt {
namespace {

using namespace std::string_literals;

// Blanks are dropped only after a literal CR or LF, and a reference ends that state: in "\n&amp;
// x" the space behind the decoded ampersand stays. A break written as &#10; does not start it
// either.
TEST(XmlUnescape, DecodesReferencesAndLineBreakBlanks) {
    struct Case {
        const char* name;
        std::string input;
        bool keep_spaces;
        // A std::string because some rows expect one zero byte, which a const char* would turn
        // into an empty string.
        std::string expected;
    };
    // Numeric references take at most four hex or five decimal digits, leading zeros counted, so
    // &#x00041; stays although its value would be 0x41. Five decimal digits reach 99999, which is
    // 0x1869F and needs four UTF-8 bytes, while four hex digits end at 0xFFFF. An ampersand that
    // starts no valid reference is copied and the scan goes on right behind it, so "&&lt;" gives
    // "&<".
    const Case cases[] = {
        {"blanks after a line break go", "a\r\n\t  b", false, "a\r\nb"},
        {"blanks kept on request", "a\r\n\t  b", true, "a\r\n\t  b"},
        {"leading blanks stay", "  a", false, "  a"},
        {"a referenced line break keeps the blanks", "a&#10;  b", false, "a\n  b"},
        {"blank after a reference after a break stays", "\n&amp; x", false, "\n& x"},
        {"one pass only", "&amp;lt;", false, "&lt;"},
        {"ampersand before an entity", "&&lt;", false, "&<"},
        {"all named entities", "&lt;&gt;&amp;&quot;&apos;", false, "<>&\"'"},
        {"hex reference", "&#x41;", false, "A"},
        {"upper-case hex digits", "&#x4E2D;", false, "\xE4\xB8\xAD"},
        {"decimal reference", "&#65;", false, "A"},
        {"five hex digits stay", "&#x00041;", false, "&#x00041;"},
        {"six decimal digits stay", "&#000065;", false, "&#000065;"},
        {"largest decimal gives four bytes", "&#99999;", false, "\xF0\x98\x9A\x9F"},
        {"no hex digits give a zero byte", "&#x;", false, "\0"s},
        {"no decimal digits give a zero byte", "&#;", false, "\0"s},
        {"surrogate written as it comes", "&#xD800;", false, "\xED\xA0\x80"},
        {"two-byte form", "&#xE9;", false, "\xC3\xA9"},
        {"unknown entity stays", "&nbsp;", false, "&nbsp;"},
        {"one letter too many stays", "&ampx;", false, "&ampx;"},
        {"numeric without semicolon stays", "&#65 x", false, "&#65 x"},
        {"final ampersand stays", "a&", false, "a&"},
        {"reference cut by the end stays", "&lt", false, "&lt"},
        {"empty text", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml_unescape(c.input, c.keep_spaces), c.expected);
    }
}

TEST(XmlUnescape, ReadsNothingPastTheView) {
    const std::string text = "a&lt;";
    // The semicolon is still in memory right behind the view, so a read past the end would
    // complete the reference and give "a<".
    EXPECT_EQ(xml_unescape(std::string_view(text).substr(0, 4), false), "a&lt");
}

TEST(XmlUnescape, Utf16TextFollowsTheSameRules) {
    struct Case {
        const char* name;
        std::u16string input;
        bool keep_spaces;
        std::u16string expected;
    };
    const Case cases[] = {
        {"blanks after a line break go", u"a\r\n\t  b", false, u"a\r\nb"},
        {"blanks kept on request", u"a\r\n\t  b", true, u"a\r\n\t  b"},
        {"named entities", u"&lt;&gt;&amp;&quot;&apos;", false, u"<>&\"'"},
        {"hex and decimal give the same character", u"&#x4E2D;&#20013;", false, u"中中"},
        {"above U+FFFF a surrogate pair", u"&#99999;", false, u"\U0001869F"},
        {"surrogate written as it comes", u"&#xD800;", false, std::u16string(1, char16_t{0xD800})},
        {"six decimal digits stay", u"&#000065;", false, u"&#000065;"},
        {"one pass only", u"&amp;lt;", false, u"&lt;"},
        // A unit above 0xFF must not pass for the ASCII character of its low byte.
        {"wide unit is no digit", u"&#\u0131;", false, u"&#\u0131;"},
        {"wide unit is no semicolon", u"&lt\u013B", false, u"&lt\u013B"},
        {"text outside ASCII copied", u"Grüße 中文", false, u"Grüße 中文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml_unescape(c.input, c.keep_spaces), c.expected);
    }
}

TEST(XmlUnescape, AppendsToWhatTheBufferHolds) {
    std::string narrow = "x\n";
    append_xml_unescaped(narrow, "  &amp;", false);
    EXPECT_EQ(narrow, "x\n  &") << "blanks are dropped only after a line break of the appended text";
    std::u16string wide = u"x";
    // Here the break arrives with the appended text, so the two blanks behind it go.
    append_xml_unescaped(wide, u"\n  &gt;", false);
    EXPECT_EQ(wide, u"x\n>");
}

// One ampersand, LF or CR is enough to make a text not plain; angle brackets and tabs do not
// matter.
TEST(IsPlainXmlText, TellsTextsThatDecodingLeavesAlone) {
    EXPECT_TRUE(is_plain_xml_text("a <b> \t c"));
    EXPECT_TRUE(is_plain_xml_text(u"中文 text"));
    for (const char* text : {"a&amp;", "a\nb", "a\r"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_plain_xml_text(text));
        EXPECT_FALSE(is_plain_xml_text(utf8_view_to_wide(text)));
    }
}

// Text is scanned eight bytes at a time: a reference or line break is found at every position,
// among bytes that differ from "&", LF and CR by one bit.
TEST(IsPlainXmlText, FindsTheFirstSpecialByteAtAnyPosition) {
    // Twenty-two bytes make two whole blocks of eight and a rest of six, so positions in both are
    // covered. The near misses are 0x27, 0xA6 and 0x2E for the ampersand 0x26, 0x0B, 0x8A and 0x0E
    // for LF, and 0x0C, 0x8D and 0x09 for CR. The literal is split after \x27 because the letters
    // that follow would be read as more hex digits.
    const std::string plain = "%'\x0B\x0C\x8A\xA6\x0E.\x09 \x8D\x27" "abcdefghij";
    EXPECT_TRUE(is_plain_xml_text(plain));
    for (const char special : {'&', '\n', '\r'}) {
        for (std::size_t position = 0; position < plain.size(); ++position) {
            std::string text = plain;
            text[position] = special;
            SCOPED_TRACE(::testing::Message() << int(special) << " at " << position);
            EXPECT_FALSE(is_plain_xml_text(text));
            // Makes the special byte the last one, so the length of the view varies along with the
            // position.
            EXPECT_FALSE(is_plain_xml_text(std::string_view(text).substr(0, position + 1)));
            // The special byte now lies just past the end and must not be seen; at position 0 the
            // view is empty, which counts as plain.
            EXPECT_TRUE(is_plain_xml_text(std::string_view(text).substr(0, position)));
        }
    }
}

TEST(DecodeXmlString, CopiesViewsWithoutAmpersand) {
    EXPECT_EQ(decode_xml_string("a&amp;b", false), "a&b");
    EXPECT_EQ(decode_xml_string("a & b", false), "a & b");
    // With no ampersand the blanks after the break stay even though keep_spaces is false; the
    // reference in the next check brings in full decoding, and the same blanks go.
    EXPECT_EQ(decode_xml_string("a\n  b", false), "a\n  b");
    EXPECT_EQ(decode_xml_string("a\n  b&amp;", false), "a\nb&");
}

TEST(XmlEscape, EscapesMarkupAndControlBytes) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Written raw in an attribute value, tab, LF and CR would be read back as spaces by a
    // conforming parser; as references they survive. The zero byte is added as a char, since
    // appending the literal "\0" would add nothing.
    const Case cases[] = {
        {"markup", "<>\"'&", "&lt;&gt;&quot;&apos;&amp;"},
        {"allowed control bytes as references", "\t\n\r", "&#x9;&#xa;&#xd;"},
        {"forbidden control bytes are dropped", "a\x01\x08\x0B\x0C\x0E\x1F"s + '\0' + "b", "ab"},
        {"multi-byte letters and DEL are copied", "\xC3\xA9\x7F", "\xC3\xA9\x7F"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml_escape(c.input), c.expected);
    }
}

// Escaping appends stretches between the escaped bytes whole; long texts with escapes at the
// start, in the middle and at the end, and an append after what a buffer already holds.
TEST(XmlEscape, LongTextsAreEscapedAtTheirStartMiddleAndEnd) {
    const std::string stretch(5000, 'x');
    const std::string text = "<\x01" + stretch + "\"\t'" + stretch + "\r&";
    const std::string escaped = "&lt;" + stretch + "&quot;&#x9;&apos;" + stretch + "&#xd;&amp;";
    EXPECT_EQ(xml_escape(text), escaped);
    // Ends in a character that needs escaping, so touching the held text would show up as
    // "held&gt;".
    std::string out = "held>";
    append_xml_escaped(out, text);
    EXPECT_EQ(out, "held>" + escaped);
}

TEST(XmlEscapeText, LeavesQuotesAndControlBytes) {
    // xml_escape would turn the quotes and the tab into references as well; here only the three
    // markup characters change.
    EXPECT_EQ(xml_escape_text("<a & \"b\" 'c'\t>"), "&lt;a &amp; \"b\" 'c'\t&gt;");
}

TEST(AttributeEquals, ComparesWholeValues) {
    EXPECT_TRUE(attribute_equals("", ""));
    EXPECT_FALSE(attribute_equals("", "0"));
    EXPECT_TRUE(attribute_equals("preserve", "preserve"));
    EXPECT_FALSE(attribute_equals("preserved", "preserve"));
    // Neither side is decoded: the comparison is on the text as written.
    EXPECT_FALSE(attribute_equals("&amp;", "&"));
}

TEST(ParseNumber, IntegersStopAtTheFirstOtherByte) {
    struct Case {
        const char* input;
        std::optional<std::int32_t> expected;
    };
    // Blanks and a single sign may precede the digits, but at least one digit must follow.
    // 2147483648 is one above the largest value and gives no result, not a wrapped or clamped one.
    const Case cases[] = {
        {"-12abc", -12},
        {"  +7", 7},
        {"\t\n42", 42},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"12345678901", std::nullopt},
        {"2147483648", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parse_int32(c.input), c.expected);
    }
}

TEST(ParseNumber, FloatingPoint) {
    EXPECT_EQ(parse_double(" 1.5pt"), 1.5);
    EXPECT_EQ(parse_double("-2e3"), -2000.0);
    EXPECT_EQ(parse_double("+.25"), 0.25);
    EXPECT_EQ(parse_double("x1"), std::nullopt);
    // Above the double range, about 1.8e308, the result is empty and not infinity; the words for
    // infinity and not-a-number are refused as well.
    EXPECT_EQ(parse_double("1e999"), std::nullopt);
    EXPECT_EQ(parse_double("inf"), std::nullopt);
    EXPECT_EQ(parse_double("nan"), std::nullopt);
    EXPECT_EQ(parse_float("0.5"), 0.5f);
    // 1e60 fits a double but not a float, which ends near 3.4e38, so the limit is that of the
    // narrower type.
    EXPECT_EQ(parse_float("1e60"), std::nullopt);
}

}  // namespace
}  // namespace qelt

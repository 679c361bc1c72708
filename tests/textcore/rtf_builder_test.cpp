/*
 * Checks the RTF that a CRtfBuilder gathers and the document build_rtf_cell_text makes from it.
 * Text, colour and bold calls append to body, set_font fills font_table and prefix, and the final
 * step puts the header before body and the closing brace after it. The tests read the strings
 * directly, so they pin the exact output, spaces and line breaks included.
 */
#include "textcore/rtf_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(RtfBuilder, FrameAroundTheBodyIsFixedByteForByte) {
    CRtfBuilder builder;
    builder.body = "BODY";
    std::string out = "left over";
    const char* data = build_rtf_cell_text(builder, out);
    const std::string expected =
        "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
        "{\\colortbl; \\red128\\green128\\blue128;}\n"
        "\\f0\\fs18BODY}";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(data, out.c_str());
    // The output is replaced, never appended to, and the builder stays as it was.
    build_rtf_cell_text(builder, out);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(builder.body, "BODY");
}

TEST(RtfBuilder, EmptyBodyStillMakesACompleteDocument) {
    CRtfBuilder builder;
    std::string out;
    build_rtf_cell_text(builder, out);
    EXPECT_TRUE(out.ends_with("\\f0\\fs18}"));
}

TEST(RtfBuilder, EscapesEachUtf16Unit) {
    struct Case {
        std::u16string_view text;
        const char* body;
        // Counts UTF-16 units written, not the length of their escapes; a dropped carriage return
        // adds nothing.
        std::uint64_t count;
    };
    // Units from 0x8000 up come out as signed 16-bit numbers: 0xFF0C is 65292, less 65536 gives
    // -244. The G is the replacement character for readers that cannot show the unit.
    const Case cases[] = {
        {u"", "", 0},
        {u"\n", "\\par ", 1},
        {u"\r\n", "\\par ", 1},
        {u"\r", "", 0},
        {u"a{b}\\c", "a\\{b\\}\\\\c", 6},
        {u"\u4E2D", "\\u20013G", 1},
        {u"\uFF0C", "\\u-244G", 1},
        {u"\u00E9", "\\u233G", 1},
        {u"\t\x01", "\t\x01", 2},
        // Each half of a surrogate pair is written on its own.
        {u"\U0001F600", "\\u-10179G\\u-8704G", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body));
        CRtfBuilder builder;
        append_rtf_text(builder, c.text);
        EXPECT_EQ(builder.body, c.body);
        EXPECT_EQ(builder.char_count, c.count);
    }
}

TEST(RtfBuilder, EscapesUtf8TextByteForByte) {
    struct Case {
        const char* text;
        const char* body;
        std::uint64_t count;
    };
    // Here the count is in bytes: the three-byte character passes through unescaped and adds 3,
    // where the UTF-16 form writes one escape and adds 1.
    const Case cases[] = {
        {"\\{}", "\\\\\\{\\}", 3},
        {"\n\r", "\\par ", 1},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CRtfBuilder builder;
        builder.append_text(c.text);
        EXPECT_EQ(builder.body, c.body);
        EXPECT_EQ(builder.char_count, c.count);
    }
}

TEST(RtfBuilder, ColourAndBoldSwitches) {
    CRtfBuilder builder;
    append_rtf_color(builder, 0);
    builder.set_bold(true);
    append_rtf_color(builder, 9);
    builder.set_bold(false);
    // Index 10 writes nothing, unlike 0 and 9, so the body ends with the bold switch.
    append_rtf_color(builder, 10);
    EXPECT_EQ(builder.body, "\\cf0 \\b \\cf9 \\b0 ");
    EXPECT_EQ(builder.char_count, 0u);
    builder.reset_body();
    EXPECT_EQ(builder.body, "");
}

TEST(RtfBuilder, FontEntryEscapesEveryNonAsciiByteOfTheFace) {
    CRtfBuilder builder;
    // The size goes into the prefix unchanged; RTF counts it in half points, so 24 means 12
    // points.
    builder.set_font("Arial", 0, 24);
    EXPECT_EQ(builder.font_table, "\\f0\\fnil\\fcharset0 Arial;");
    EXPECT_EQ(builder.prefix, "\\f0\\fs24");
    builder.set_font("\xE5\xBE\xAE\xE8\xBD\xAF Ya", 134, 18);
    EXPECT_EQ(builder.font_table, "\\f0\\fnil\\fcharset134 \\'e5\\'be\\'ae\\'e8\\'bd\\'af Ya;");
    EXPECT_EQ(builder.prefix, "\\f0\\fs18");
}

}  // namespace
}  // namespace qelt

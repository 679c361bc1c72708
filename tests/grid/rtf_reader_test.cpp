/*
 * Feeds RTF strings to read_rtf and compares the UTF-16 text and style runs that come back. The
 * table test puts each body into one fixed header, so a difference comes from the body. The tests
 * for Latin-1 and damaged input pass whole strings of their own instead. Run ends are exclusive
 * and count UTF-16 units.
 */
#include "grid/rtf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// The document the rich-text cell builder writes around a body.
std::string cell_document(const std::string& body) {
    // Code page 65001 makes the body bytes UTF-8. The empty first entry of the colour table is
    // colour 0, so \cf1 picks the grey. The hex bytes in the font table are a font name and must
    // not reach the text.
    return "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
           "{\\colortbl; \\red128\\green128\\blue128;}\n\\f0\\fs18" +
           body + "}";
}

constexpr RGB_COLOR grey{128, 128, 128};

TEST(RtfReader, TheSubsetOfTheCellBuilder) {
    struct Case {
        const char* name;
        std::string body;
        std::u16string text;
        std::vector<STYLED_RUN> runs;
    };
    const Case cases[] = {
        {"empty body", "", u"", {}},
        {"plain UTF-8 text", "翻译 text", u"翻译 text", {{0, 7, false, std::nullopt}}},
        {"bold on and off", "a\\b 粗\\b0 b", u"a粗b", {{0, 1, false, {}}, {1, 2, true, {}}, {2, 3, false, {}}}},
        {"bold with a parameter", "\\b1 x\\b0\\b2 y", u"xy", {{0, 2, true, {}}}},
        {"colour from the table", "\\cf1 灰\\cf0 黑", u"灰黑", {{0, 1, false, grey}, {1, 2, false, {}}}},
        {"colour past the table", "\\cf7 x", u"x", {{0, 1, false, {}}}},
        {"paragraphs", "一\\par 二", u"一\n二", {{0, 3, false, {}}}},
        {"escaped characters", "\\\\\\{\\}", u"\\{}", {{0, 3, false, {}}}},
        {"unicode escapes skip their fallback", "\\u20013?\\u-3851?", u"中\uF0F5", {{0, 2, false, {}}}},
        {"groups restore the style", "{\\b a}b", u"ab", {{0, 1, true, {}}, {1, 2, false, {}}}},
        {"skipped destinations", "{\\*\\generator x;}y", u"y", {{0, 1, false, {}}}},
        {"hex bytes form UTF-8", "\\'e4\\'b8\\'ad", u"中", {{0, 1, false, {}}}},
        {"line breaks in the source are not text", "a\r\nb", u"ab", {{0, 2, false, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const STYLED_TEXT styled = read_rtf(cell_document(c.body));
        EXPECT_EQ(styled.text, c.text);
        EXPECT_EQ(styled.runs, c.runs);
    }
}

// A lone E9 byte would be an incomplete sequence in UTF-8.
TEST(RtfReader, WithoutTheUtf8CodePageBytesAreLatin1) {
    EXPECT_EQ(read_rtf("{\\rtf1 caf\\'e9}").text, u"caf\u00e9");
}

TEST(RtfReader, DamagedInputEndsWithWhatWasRead) {
    const std::string inputs[] = {
        "{\\rtf1 abc",
        "}}}abc{",
        "{\\rtf1 \\",
        "{\\rtf1 \\'4",
        "{\\rtf1 \\u",
        "{\\rtf1 \\b99999999999999999999 x}",
        std::string(100000, '{') + "x" + std::string(100000, '}'),
    };
    for (const std::string& input : inputs) {
        const STYLED_TEXT styled = read_rtf(input);
        // A unit of text takes at least one byte of input, so the byte count bounds the result
        // even for broken input.
        EXPECT_LE(styled.text.size(), input.size());
    }
    EXPECT_EQ(read_rtf("{\\rtf1 abc").text, u"abc");
    EXPECT_EQ(read_rtf(std::string(1000, '{') + "x" + std::string(1000, '}')).text, u"x");
}

TEST(RtfReader, UnitStylesForTheLayout) {
    const STYLED_TEXT styled = read_rtf(cell_document("a\\b bc\\b0 d"));
    // One entry per UTF-16 unit, 1 where it is bold: units 1 and 2 of "abcd".
    EXPECT_EQ(styled.unit_styles(), (std::vector<std::uint8_t>{0, 1, 1, 0}));
}

}  // namespace
}  // namespace qelt::grid

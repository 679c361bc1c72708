/*
 * Covers the conversion between half-width and full-width characters for UTF-16 units, for a UTF-8
 * string with its tags, and for a list of such strings. A mask selects letters, digits and
 * symbols, and the space counts as a symbol. Since a character changes from one byte to three or
 * back, tags, which hold a byte offset in their low 18 bits, move along with the text. When a
 * conversion is skipped, text and tags both stay as they were. A separate conversion works on
 * punctuation tokens and so spares the punctuation inside URLs and numbers.
 */
#include "text/width_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

constexpr uint32_t tag_bits = 0x5u << 18;  // a tag's identity above its offset

TEST(WidthConversion, ConvertsOnlyTheClassesInTheMask) {
    struct Case {
        std::string text;
        bool to_full;
        WIDTH_CLASS_MASK mask;
        WIDTH_CONVERSION result;
        std::string converted;
    };
    // The space follows the symbol bit, so ", " becomes two wide characters, while a mask of
    // letters and digits leaves U+3000 alone. Of the malformed texts, the one starting with "a"
    // has nothing to convert before the bad byte and counts as unchanged, even with a digit behind
    // it; the one starting with "1" does, and is skipped whole.
    const Case cases[] = {
        {"A1 b2", true, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::changed, "A１ b２"},
        {"０９", false, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::changed, "09"},
        {"Az 09", true, WIDTH_MASK_LETTERS, WIDTH_CONVERSION::changed, "Ａｚ 09"},
        {"!~ a", true, WIDTH_MASK_SYMBOLS, WIDTH_CONVERSION::changed, "！～\u3000a"},
        {"！～\u3000ａ", false, WIDTH_MASK_SYMBOLS, WIDTH_CONVERSION::changed, "!~ ａ"},
        {"ａ\u3000ｂ", false, WIDTH_MASK_LETTERS | WIDTH_MASK_DIGITS, WIDTH_CONVERSION::changed, "a\u3000b"},
        {", ", true, WIDTH_MASK_SYMBOLS, WIDTH_CONVERSION::changed, "\uFF0C\u3000"},
        {"ＡＢｃ", false, WIDTH_MASK_LETTERS, WIDTH_CONVERSION::changed, "ABc"},
        {"ＡＢｃ", false, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::unchanged, "ＡＢｃ"},
        {"中文　１２３！", false, WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS, WIDTH_CONVERSION::changed, "中文 123!"},
        {"abc", true, 0, WIDTH_CONVERSION::unchanged, "abc"},
        {"－", false, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::unchanged, "－"},  // full-width minus is a symbol
        {"a\xFF" "1", true, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::unchanged, "a\xFF" "1"},
        {"1\xFF" "1", true, WIDTH_MASK_DIGITS, WIDTH_CONVERSION::skipped, "1\xFF" "1"},  // would lose bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::vector<uint32_t> tags;
        EXPECT_EQ(convert_text_width(text, tags, c.to_full, c.mask), c.result);
        EXPECT_EQ(text, c.converted);
    }
}

TEST(WidthConversion, TagsFollowTheirCharacters) {
    // "０１" is six bytes; the tag before "２" moves to byte 2 once the digits are narrow.
    std::string text = "０１２";
    std::vector<uint32_t> tags = {tag_bits | 6};
    ASSERT_EQ(convert_text_width(text, tags, false, WIDTH_MASK_DIGITS), WIDTH_CONVERSION::changed);
    EXPECT_EQ(text, "012");
    EXPECT_EQ(tags, (std::vector<uint32_t>{tag_bits | 2}));
}

TEST(WidthConversion, TagsKeepTheirOrderAtOnePositionAndComeOutSorted) {
    std::string text = "a1b2";
    // The tags come in unsorted, two of them at offset 1. Only the offset decides the order: 7u <<
    // 18 | 0 is a larger number than 1u << 18 | 1 and still goes first.
    std::vector<uint32_t> tags = {tag_bits | 3, 1u << 18 | 1, 2u << 18 | 1, 7u << 18 | 0, 9u << 18 | 4};
    ASSERT_EQ(convert_text_width(text, tags, true, WIDTH_MASK_DIGITS), WIDTH_CONVERSION::changed);
    EXPECT_EQ(text, "a１b２");
    // Each digit grows from 1 to 3 bytes, so offset 3, before the "2", becomes 5 and the end moves
    // from 4 to 8. Offset 1 stays, as nothing before it grew.
    EXPECT_EQ(tags, (std::vector<uint32_t>{7u << 18 | 0, 1u << 18 | 1, 2u << 18 | 1, tag_bits | 5, 9u << 18 | 8}));
}

TEST(WidthConversion, UnchangedTextLeavesTagsAlone) {
    std::string text = "abc";
    // These are out of order and must stay so: tags are sorted only when the text changes.
    std::vector<uint32_t> tags = {tag_bits | 2, tag_bits | 1};
    EXPECT_EQ(convert_text_width(text, tags, true, WIDTH_MASK_DIGITS), WIDTH_CONVERSION::unchanged);
    EXPECT_EQ(tags, (std::vector<uint32_t>{tag_bits | 2, tag_bits | 1}));
}

TEST(WidthConversion, TagPastTheEndStaysAtTheEnd) {
    std::string text = "1";
    // Offset 40 lies beyond the one-byte text and is pulled back to the new end, 3, instead of
    // being shifted by the growth.
    std::vector<uint32_t> tags = {tag_bits | 40};
    ASSERT_EQ(convert_text_width(text, tags, true, WIDTH_MASK_DIGITS), WIDTH_CONVERSION::changed);
    EXPECT_EQ(text, "１");
    EXPECT_EQ(tags, (std::vector<uint32_t>{tag_bits | 3}));
}

TEST(WidthConversion, TextWhoseTagsWouldNotFitIsLeftAsItWas) {
    // 100,000 spaces become 300,000 bytes of ideographic spaces: a tag at the end would need an
    // offset beyond 18 bits.
    const std::string original(100000, ' ');
    std::string text = original;
    // The largest offset that fits in 18 bits is 262,143, less than the 300,000 the second tag
    // would need. The first tag would fit, but it is not converted on its own.
    std::vector<uint32_t> tags = {tag_bits | 0, tag_bits | 100000};
    EXPECT_EQ(convert_text_width(text, tags, true, WIDTH_MASK_SYMBOLS), WIDTH_CONVERSION::skipped);
    EXPECT_EQ(text, original);
    EXPECT_EQ(tags, (std::vector<uint32_t>{tag_bits | 0, tag_bits | 100000}));

    // Without tags nothing can overflow, so the text converts.
    std::vector<uint32_t> no_tags;
    EXPECT_EQ(convert_text_width(text, no_tags, true, WIDTH_MASK_SYMBOLS), WIDTH_CONVERSION::changed);
    EXPECT_EQ(text.size(), 300000u);
}

TEST(WidthConversion, TargetsOfADocument) {
    std::string long_text(100000, ' ');
    std::string texts[] = {"1 2", "", "abc", long_text};
    std::vector<uint32_t> tags[] = {{}, {}, {}, {tag_bits | 100000}};
    std::vector<WIDTH_CONVERSION_TARGET> targets;
    // A target holds pointers, so the strings and tag lists are changed in place and must outlive
    // the list of targets.
    for (size_t i = 0; i < std::size(texts); ++i)
        targets.push_back({&texts[i], &tags[i]});

    // With an empty mask a text is neither changed nor skipped, not even the long one.
    const WIDTH_CONVERSION_COUNTS none = convert_target_widths(targets, true, 0);
    EXPECT_EQ(none.changed + none.skipped, 0u);
    EXPECT_EQ(texts[0], "1 2");

    const WIDTH_CONVERSION_COUNTS counts = convert_target_widths(targets, true, WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS);
    // Only "1 2" changes. The empty text and "abc" offer nothing to convert and go uncounted; the
    // long text is skipped because its tag would land at 300,000.
    EXPECT_EQ(counts.changed, 1u);
    EXPECT_EQ(counts.skipped, 1u);
    EXPECT_EQ(texts[0], "１\u3000２");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[3], long_text);
    EXPECT_NE(width_conversion_skipped_message(1).find("1"), std::string::npos);
}

TEST(WidthConversion, UnitConversionReportsReplacements) {
    std::u16string text = u"Ａ１　!";
    // The result tells whether a unit was replaced, so repeating the call on text that is already
    // narrow gives false.
    EXPECT_TRUE(to_halfwidth(text, WIDTH_MASK_LETTERS | WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS));
    EXPECT_EQ(text, u"A1 !");
    EXPECT_FALSE(to_halfwidth(text, WIDTH_MASK_LETTERS | WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS));
    EXPECT_TRUE(to_fullwidth(text, WIDTH_MASK_SYMBOLS));
    EXPECT_EQ(text, u"A1\u3000！");
}

TEST(FullwidthPunctuationMap, HoldsAsciiPunctuationOnly) {
    const auto& map = fullwidth_punctuation_map();
    // The 94 visible ASCII characters less 52 letters and 10 digits leave 32. The entries checked
    // below lie 0xFEE0 above their key: 0x21 gives 0xFF01 and 0x7E gives 0xFF5E.
    EXPECT_EQ(map.size(), 32u);
    EXPECT_EQ(map.at(u'!'), u'\uFF01');
    EXPECT_EQ(map.at(u'~'), u'\uFF5E');
    EXPECT_EQ(map.at(u'['), u'\uFF3B');
    // The space is absent although WIDTH_MASK_SYMBOLS converts it; the punctuation conversion
    // tested below leaves spaces narrow too.
    for (char16_t absent : {u'0', u'A', u' ', u'z'})
        EXPECT_EQ(map.count(absent), 0u);
}

TEST(FullwidthPunctuation, ConvertsPunctuationTokensOnly) {
    struct Case {
        std::string text;
        bool changed;
        std::string converted;
    };
    const Case cases[] = {
        {"?!", true, "\uFF1F\uFF01"},
        {"好?!", true, "好\uFF1F\uFF01"},
        {"Hello, world.", true, "Hello\uFF0C world\uFF0E"},
        {"(a)[b]{c}~", true, "\uFF08a\uFF09\uFF3Bb\uFF3D\uFF5Bc\uFF5D\uFF5E"},
        // Inside a URL, a number or a code the characters belong to the token and stay.
        {"http://x.org/a?b=c!", true, "http://x.org/a?b=c\uFF01"},
        {"3.14 1,000", false, "3.14 1,000"},
        {"see http://x.org/?q, ok", true, "see http://x.org/?q\uFF0C ok"},
        {"中文，已是全角。", false, "中文，已是全角。"},
        {"abc 123", false, "abc 123"},
        {"", false, ""},
        {"a\xFF!", false, "a\xFF!"},  // malformed UTF-8 gives no tokens
        {"  \r\n", false, "  \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(convert_punctuation_to_fullwidth(text), c.changed);
        EXPECT_EQ(text, c.converted);
    }
}

}  // namespace
}  // namespace qelt

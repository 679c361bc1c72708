#include "project/word_codes.h"

#include "textcore/character_tables.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qelt {
namespace {

constexpr std::uint32_t kind(std::uint32_t number) { return number << 24; }

TEST(TokenClassOfKind, FollowsTheCoarseClassTable) {
    struct Case {
        std::uint32_t kind_number;
        std::uint32_t token_class;
    };
    const Case cases[] = {
        {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 0}, {8, 0},
        {9, 2}, {10, 3}, {11, 3}, {12, 3}, {13, 3}, {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind_number);
        // Script bits and the added-word bit do not change the class.
        EXPECT_EQ(token_class_of_kind(kind(c.kind_number) | 62 | 0x80000000u), c.token_class);
    }
}

TEST(EncodeWords, GivesOneCodePerTokenWithTheSeparatorBit) {
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;

    EXPECT_EQ(encode_words(words, scratch, codes, "   "), 0u);
    EXPECT_TRUE(codes.empty());

    ASSERT_EQ(encode_words(words, scratch, codes, "a  b"), 2u);
    const std::vector<WORD_CODE> two_spaces = codes;
    EXPECT_EQ(two_spaces[0], 1u | WORD_CODE_SEPARATOR);
    EXPECT_EQ(two_spaces[1], 2u);
    ASSERT_EQ(encode_words(words, scratch, codes, "a\nb"), 2u);
    EXPECT_EQ(codes, two_spaces);

    std::string text;
    join_word_ids(words, text, codes);
    EXPECT_EQ(text, "a b");

    // Leading separators vanish; a sentence that ends in a separator keeps one trailing blank.
    ASSERT_EQ(encode_words(words, scratch, codes, "  a"), 1u);
    EXPECT_EQ(codes[0], 1u);
}

TEST(EncodeWords, ClassesFollowTheTokenKinds) {
    struct Case {
        const char* text;
        std::uint32_t token_class;
    };
    const Case cases[] = {
        {"word", 0},
        {"2024", 1},
        {"3.14", 2},
        {"!", 2},
        {"someone@example.com", 3},
    };
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(encode_words(words, scratch, codes, c.text), 1u);
        EXPECT_EQ((codes[0] & WORD_CODE_CLASS_MASK) >> WORD_CODE_CLASS_SHIFT, c.token_class);
        EXPECT_EQ(words.get_word(codes[0] & WORD_CODE_ID_MASK), c.text);
    }
}

TEST(NormalizeForMatching, FoldsWidthAndSpacesButNotCase) {
    struct Case {
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {"\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x91", "Ab1"},        // full-width A, b, 1
        {"\xEF\xBC\x88x\xEF\xBC\x89", "(x)"},                    // full-width brackets
        {"a\xC2\xA0" "b\xE3\x80\x80" "c", "a b c"},              // no-break and ideographic space
        {"\xE2\x80\x9A", "\xEF\xBC\x8C"},                        // low quote to the full-width comma
        {"\xEF\xB9\x93", "\xEF\xB9\x93"},                        // U+FE53 stays
        {"ok\xFF" "lost", "ok"},                                 // text after a bad byte is dropped
        {"\xFF" "bad", "\xFF" "bad"},                            // nothing converts: left alone
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                // surrogate pairs survive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folded);
        std::string text = c.text;
        normalize_for_matching(text);
        EXPECT_EQ(text, c.folded);
    }
}

TEST(FoldWideText, FoldsIntoTheBufferAndKeepsEmptyText) {
    std::u16string buffer = u"stale";
    const std::u16string_view empty;
    EXPECT_EQ(fold_wide_text(buffer, empty).data(), nullptr);
    const std::u16string_view folded = fold_wide_text(buffer, u"\uFF21\u3000\uFE50");
    EXPECT_EQ(folded, u"A ,");
    EXPECT_EQ(folded.data(), buffer.data());
}

// What folding gives by way of UTF-16, as encoding did before it folded UTF-8 directly; empty
// where the text does not convert.
std::string fold_through_utf16(std::string_view text) {
    std::u16string wide;
    if (utf8_to_wide(wide, text.data(), text.size()) == 0) return {};
    std::u16string buffer;
    return wide_to_utf8(fold_wide_text(buffer, wide));
}

TEST(FoldUtf8Text, FoldsEveryCharacterAsTheWayThroughUtf16) {
    std::string folded = "stale";
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const std::string text = wide_to_utf8(std::u16string(1, static_cast<char16_t>(unit)) + u"a\u4E2D");
        SCOPED_TRACE(unit);
        // Only a character that folds to a surrogate may go the other way.
        if (!fold_utf8_text(text, folded)) {
            const auto fold = static_cast<char16_t>(folding_table[unit]);
            ASSERT_TRUE(fold >= 0xD800 && fold <= 0xDFFF);
            continue;
        }
        ASSERT_EQ(folded, fold_through_utf16(text));
    }
}

TEST(FoldUtf8Text, LeavesWhatConversionDecidesToTheWayThroughUtf16) {
    const char* const refused[] = {
        "\xF0\x9F\x98\x80",  // beyond U+FFFF
        "a\xC0\x80",          // overlong
        "\xE0\x80\x80" "b",  // overlong, which the conversion still takes
        "\xED\xA0\x80\xED\xB0\x80",  // surrogates written one by one
        "\xE4\xB8",           // cut short
        "\x80",                // a continuation byte alone
        "ok\xFF",
    };
    std::string folded;
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fold_utf8_text(text, folded));
    }
    ASSERT_TRUE(fold_utf8_text("", folded));
    EXPECT_EQ(folded, "");
    ASSERT_TRUE(fold_utf8_text("\xEF\xBC\xA1\xE3\x80\x80x\xEF\xB9\x90", folded));
    EXPECT_EQ(folded, "A x,");
}

// Random bytes around the edges of the encoding: where the direct fold answers, it answers what the
// way through UTF-16 gives.
TEST(FoldUtf8Text, AgreesWithTheWayThroughUtf16OnRandomBytes) {
    const unsigned char bytes[] = {'a', 'Z', ' ', 0x00, 0x7F, 0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xA0,
                                   0xED, 0x9F, 0xEF, 0xBC, 0xA1, 0xF0, 0x9F, 0xE4, 0xB8, 0xAD, 0xC3};
    std::mt19937 random(7);
    std::string folded;
    std::size_t answered = 0;
    for (int round = 0; round < 50'000; ++round) {
        std::string text;
        for (std::size_t length = 1 + random() % 8; length-- > 0;) text += static_cast<char>(bytes[random() % std::size(bytes)]);
        if (!fold_utf8_text(text, folded)) continue;
        ++answered;
        ASSERT_EQ(folded, fold_through_utf16(text)) << ::testing::PrintToString(text);
    }
    EXPECT_GT(answered, 1000u);
}

TEST(JoinWordIds, SkipsCodesWithoutAWordButKeepsTheirSeparators) {
    CDynamicVocabulyTable words;
    words.get_word_id("ice", true);
    words.get_word_id("cream", true);
    const std::vector<WORD_CODE> codes = {
        1u | WORD_CODE_SEPARATOR,
        0u | WORD_CODE_SEPARATOR,    // id 0: no word
        99u | WORD_CODE_SEPARATOR,   // beyond the vocabulary
        2u | (3u << WORD_CODE_CLASS_SHIFT) | WORD_CODE_SEPARATOR,
    };
    std::string text = "stale";
    join_word_ids(words, text, codes);
    EXPECT_EQ(text, "ice   cream ");
}

TEST(PackedU32View, ReadsUnalignedLittleEndianValues) {
    const char bytes[] = "x\x01\x00\x00\x80\xFF\xFF\xFF\x0F";
    const CPackedU32View view(bytes + 1, 2);
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[0], 0x80000001u);
    EXPECT_EQ(view[1], 0x0FFFFFFFu);
    EXPECT_EQ(view.to_vector(), (std::vector<std::uint32_t>{0x80000001u, 0x0FFFFFFFu}));
    EXPECT_TRUE(CPackedU32View().to_vector().empty());
}

}  // namespace
}  // namespace qelt

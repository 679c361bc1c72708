/*
 * Pins how raw bytes become UTF-8 text and how the column separator of a word list is guessed from
 * its lines. The first tests feed byte strings and small files through decoding, including damaged
 * input and a read stopped halfway. The later ones give lists of lines to the guess and check the
 * separator, whether its first or last occurrence divides the line, and the limits on lines and
 * memory. Most tests are tables of named cases, where the trace names the failing row.
 */
#include "project/text_file.h"

#include <gtest/gtest.h>

#include "testing/held_read.h"
#include "testing/peak_memory.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using namespace std::string_view_literals;

TEST(DecodeTextBytes, ConvertsEveryEncodingToUtf8) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text;
    };
    // The sv suffix keeps the zero bytes inside the UTF-16 rows, which a plain C string would end
    // at. Literals are split where the next letter would be taken as a hex digit, as in "\xFE"
    // "a". In the little-endian row "-N" is 2D 4E, so U+4E2D; in the surrogate row 3D D8 00 DE is
    // the pair D83D DE00, so U+1F600.
    const Case cases[] = {
        {"utf-8 without mark", "a\xE4\xB8\xAD"sv, "a\xE4\xB8\xAD"sv},
        {"utf-8 with mark", "\xEF\xBB\xBF" "ab"sv, "ab"sv},
        {"only the utf-8 mark", "\xEF\xBB\xBF"sv, ""sv},
        {"utf-16le with mark", "\xFF\xFE" "a\0-N"sv, "a\xE4\xB8\xAD"sv},
        {"utf-16be with mark", "\xFE\xFF\0aN-"sv, "a\xE4\xB8\xAD"sv},
        {"utf-16le, odd trailing byte ignored", "\xFF\xFE" "a\0b"sv, "a"sv},
        {"utf-16le surrogate pair", "\xFF\xFE=\xD8\0\xDE"sv, "\xF0\x9F\x98\x80"sv},
        {"only the utf-16le mark", "\xFF\xFE"sv, ""sv},
        {"legacy Chinese code page", "\xD6\xD0\xCE\xC4 ok"sv, "\xE4\xB8\xAD\xE6\x96\x87 ok"sv},
        {"legacy four-byte sequence", "\x81\x30\x81\x30"sv, "\xC2\x80"sv},
        {"empty", ""sv, ""sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_text_bytes(c.bytes), c.text);
    }
}

TEST(DecodeTextBytes, UndecodableBytesBecomeReplacementCharactersAndTheRestIsKept) {
    // 0xFF is no lead byte in the legacy code page; the text after it must survive.
    EXPECT_EQ(decode_text_bytes("\xD6\xD0\xFF\xCE\xC4"sv), "\xE4\xB8\xAD\xEF\xBF\xBD\xE6\x96\x87");
    // A lone low surrogate in UTF-16.
    EXPECT_EQ(decode_text_bytes("\xFF\xFE" "a\0\x00\xDC" "b\0"sv), "a\xEF\xBF\xBD" "b");
    // A sequence cut off by the end of the file.
    EXPECT_EQ(decode_text_bytes("ab\xD6"sv), "ab\xEF\xBF\xBD");
}

TEST(DecodeTextBytes, WithoutAMarkOrADetectionValidUtf8IsKept) {
    // No encoding profiles are loaded here, so detection answers nothing.
    EXPECT_EQ(decode_text_bytes("plain \xE4\xB8\xAD"sv), "plain \xE4\xB8\xAD");
    // Overlong and surrogate forms are not UTF-8: read in the legacy code page, nothing lost.
    EXPECT_EQ(decode_text_bytes("\xC0\x80"sv), "\xE7\xBA\xAE");
}

TEST(ReadTextFile, ReadsAndConvertsAWholeFile) {
    testing::TempDir dir;
    const auto path = dir / "terms.txt";
    testing::write_file_bytes(path, "\xFF\xFE" "a\0\t\0b\0"sv);
    // Starting with old content shows that loading replaces the string instead of appending. An
    // empty return value means success.
    std::string text = "old";
    ASSERT_EQ(load_text_file(text, path), "");
    EXPECT_EQ(text, "a\tb");
}

TEST(ReadTextFile, FailsOnlyWhenTheFileCannotBeOpened) {
    testing::TempDir dir;
    std::string text;
    EXPECT_EQ(load_text_file(text, dir / "missing.txt"), "找不到文件“" + (dir / "missing.txt").string() + "”");
}

// A file of more than one block of the copy, held between two blocks: a stop there fails the read
// and gives no text; let through, the text is the one read without a step.
TEST(ReadTextFile, AReadHeldBetweenBlocksStopsOrReadsTheWholeFile) {
    testing::TempDir dir;
    const auto path = dir / "pairs.txt";
    // The line is 24 bytes long, so the loop ends after 742,742 lines with 17,825,808 bytes, just
    // over 17 MiB.
    std::string bytes;
    while (bytes.size() < (std::size_t{17} << 20)) bytes += "source text\ttarget text\n";
    testing::write_file_bytes(path, bytes);
    std::string plain;
    ASSERT_EQ(load_text_file(plain, path), "");
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "let through");
        // Both strings are declared before the held read because its function refers to them;
        // locals are destroyed in reverse order, so they outlive it.
        std::string text;
        std::string error;
        testing::CHeldRead read([&](const READ_STEP& step) { error = load_text_file_with_progress(text, path, step); });
        ASSERT_TRUE(read.wait_held());
        EXPECT_EQ(read.progress().total(), bytes.size());
        // The result is checked after this, since error is assigned when the load returns, not
        // while it is held.
        stopped ? read.stop() : read.finish();
        EXPECT_EQ(error, stopped ? "已中断读取文件：“" + path.string() + "”" : "");
        EXPECT_EQ(text, stopped ? "" : plain);
    }
}

TEST(MultibyteToUtf8, ConvertsFromTheNamedCharacterSet) {
    // Old content must not survive: empty input and an unknown character set both leave an empty
    // string.
    std::string out = "stale";
    multibyte_to_utf8(out, "\xA4\xA4\xA4\xE5"sv, "BIG5");
    EXPECT_EQ(out, "\xE4\xB8\xAD\xE6\x96\x87");
    multibyte_to_utf8(out, ""sv);
    EXPECT_EQ(out, "");
    multibyte_to_utf8(out, "abc"sv, "NO-SUCH-CHARSET");
    EXPECT_EQ(out, "");
}

TEST(TrimSpacesW, TrimsOnlySpaceTabAndLineBreaks) {
    struct Case {
        std::u16string_view text;
        std::u16string_view trimmed;
    };
    const Case cases[] = {
        {u" \t\r\nab c\n", u"ab c"},
        {u"\u00A0a\u3000", u"\u00A0a\u3000"},
        {u"x", u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trimmed.begin(), c.trimmed.end()));
        EXPECT_EQ(trim_spaces_w(c.text), c.trimmed);
    }
    const std::u16string_view plain = u"abc";
    // The result is a view into the caller's text, not a copy, so it lives only as long as that
    // text. A text of blanks gives a view with a null pointer, as the next check shows.
    EXPECT_EQ(trim_spaces_w(plain).data(), plain.data());
    EXPECT_EQ(trim_spaces_w(u"   ").data(), nullptr);
    EXPECT_TRUE(trim_spaces_w(u"   ").empty());
}

TEST(Utf8LengthOfUtf32, CountsTheHistoricalForms) {
    EXPECT_EQ(utf8_length_of_utf32(U"a"), 1u);
    EXPECT_EQ(utf8_length_of_utf32(U"\u00E9"), 2u);
    EXPECT_EQ(utf8_length_of_utf32(U"\u4E2D"), 3u);
    EXPECT_EQ(utf8_length_of_utf32(U"\U0001F600"), 4u);
    // Past four bytes the old scheme goes on: 0x200000 needs five, 0x4000000 and 0x7FFFFFFF need
    // six, and 0x80000000 has no form and counts as 0.
    const char32_t large[] = {0x200000, 0x4000000, 0x7FFFFFFF, 0x80000000};
    EXPECT_EQ(utf8_length_of_utf32(std::u32string_view(large, 4)), 5u + 6u + 6u + 0u);
}

TEST(GuessFieldSeparator, FindsTheColumnSeparator) {
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        bool found;
        std::string separator;
        bool last_occurrence;
    };
    // In the "inside the source" row each line has 8 bytes and the last "=" is at offset 5, while
    // the first is at 2, 1 and 3; the steadier position wins, so the last occurrence is expected.
    // The "inside the target" row mirrors this: the first "=" stays at 2 and the last moves
    // between 5, 6 and 4.
    const Case cases[] = {
        {"tab, equal variances", {"a\tb", "c\td", "e\tf"}, true, "\t", false},
        {"one line", {"a\tb"}, false, "", false},
        {"one long enough line among short ones", {"a\tb", "ab", "x"}, false, "", false},
        {"nothing shared by more than half", {"abc", "def"}, false, "", false},
        {"a longer separator replaces a shorter one",
         {"apple - \xE8\x8B\xB9\xE6\x9E\x9C", "pear - \xE6\xA2\xA8", "plum - \xE6\x9D\x8E\xE5\xAD\x90"},
         true, " - ", false},
        {"separator also inside the source: last occurrence varies less",
         {"ab=ce=xy", "a=bcd=pq", "abc=f=uv"}, true, "=", true},
        {"separator also inside the target: first occurrence varies less",
         {"xy=ce=ab", "pq=bcd=a", "uv=f=abc"}, true, "=", false},
        {"empty lines are not counted", {"", "k=v", "", "key=value", ""}, true, "=", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string separator;
        // The flag starts as the opposite of the expected value, so a guess that does not set it
        // fails.
        bool last = !c.last_occurrence;
        ASSERT_EQ(guess_field_separator(separator, last, c.lines), c.found);
        if (!c.found) continue;
        EXPECT_EQ(separator, c.separator);
        EXPECT_EQ(last, c.last_occurrence);
    }
}

TEST(GuessFieldSeparator, CountsAtMostTheFirst1025Lines) {
    // Beyond line 1025 every line has a comma; before it only a third do.
    std::vector<std::string> storage;
    // This puts a comma in 342 of the first 1025 lines. If the next 5000 were counted too, it
    // would be in 5342 of 6025 and could win.
    for (int i = 0; i < 1025; ++i) storage.push_back(i % 3 == 0 ? "ab,cd" : "abxcd" + std::to_string(i));
    for (int i = 0; i < 5000; ++i) storage.push_back("a,b");
    // The views are taken once storage has stopped growing; a reallocation would leave them
    // pointing at moved strings.
    const std::vector<std::string_view> lines(storage.begin(), storage.end());
    std::string separator;
    bool last = false;
    ASSERT_TRUE(guess_field_separator(separator, last, lines));
    EXPECT_NE(separator, ",");
}

// Lines that share long text (here all of it, or a long beginning) share no separator that long:
// the guess is one character or one of the usual longer separators.
TEST(GuessFieldSeparator, OnlyCharactersAndTheUsualLongerSeparatorsAreCandidates) {
    std::string line;
    for (int i = 0; line.size() < 400; ++i) line += "word" + std::to_string(i) + " ";
    const std::vector<std::string_view> identical(1100, line);
    const std::vector<std::string_view> shared_prefix = {"the same long beginning|a", "the same long beginning|b",
                                                         "the same long beginning|c"};
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        std::string separator;
    };
    // In the last row " = " is in two of four lines and "=" in four, so the longer form must not
    // replace the single character.
    const Case cases[] = {
        {"identical lines of 400 bytes", identical, " "},
        {"lines with a long shared beginning", shared_prefix, " "},
        {"five-byte separator", {"a ||| b", "cc ||| dd", "e ||| fff"}, " ||| "},
        {"full-width colon", {"甲：乙", "丙丁：戊", "己：庚辛"}, "："},
        {"arrow", {"cat => 猫", "dog => 狗", "bird => 鸟"}, " => "},
        {"a longer separator held by fewer lines than its character",
         {"a = b", "c = d", "e=f", "g=h"}, "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string separator;
        bool last = false;
        ASSERT_TRUE(guess_field_separator(separator, last, c.lines));
        EXPECT_EQ(separator, c.separator);
    }
}

// Lines of megabytes, and columns that share their first characters: the guess stays linear with
// a table of fixed size, proposes whole characters only, and finds the tab.
TEST(GuessFieldSeparator, LongLinesAndSharedBeginningsStillGiveTheTab) {
    std::uint64_t state = 12345;
    // The state is captured by reference, so each call continues the sequence and the lines
    // differ, yet the fixed seed gives the same sequence on each run. The arithmetic wraps modulo
    // 2^64, and the upper bits are used because the low bits of such a generator repeat quickly.
    const auto random_letters = [&state](std::size_t count) {
        std::string text(count, ' ');
        for (char& c : text) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const auto pick = static_cast<unsigned>(state >> 33) % 52;
            c = static_cast<char>(pick < 26 ? 'a' + pick : 'A' + pick - 26);
        }
        return text;
    };
    std::vector<std::string> long_lines;
    for (int i = 0; i < 4; ++i) long_lines.push_back(random_letters(2500000) + "\t" + random_letters(2500000));
    std::vector<std::string> glossary;
    // A line looks like "term7", a tab, then "翻译甲7". The two characters after the tab are the same
    // in each line, so they could be mistaken for part of the separator.
    for (int i = 0; i < 2000; ++i)
        glossary.push_back("term" + std::to_string(i) + "\t翻译" + (i % 2 ? "甲" : "乙") + std::to_string(i));
    struct Case {
        const char* name;
        const std::vector<std::string>& lines;
    };
    const Case cases[] = {
        {"four random lines of 5 MB", long_lines},
        {"targets that all begin with the same word", glossary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
        // Created after the lines and their views, so that the growth measured is that of the
        // guess: at most 32 MiB for about 20 MB of text.
        const testing::CPeakMemory memory;
        std::string separator;
        bool last = true;
        ASSERT_TRUE(guess_field_separator(separator, last, lines));
        EXPECT_EQ(separator, "\t");
        EXPECT_FALSE(last);
        EXPECT_LT(memory.growth(), std::uint64_t{32} << 20);
    }
}

// Bytes that make no whole character are never proposed, alone or as part of a separator.
TEST(GuessFieldSeparator, ProposesWholeCharactersOnly) {
    // The byte 0x80 is in all three lines, but it is only a continuation byte. The whole character
    // E7 BF BB is in two of them and is the expected answer.
    const std::vector<std::string_view> lines = {"a\xE7\xBF\xBB\x80" "b", "c\xE7\xBF\xBB\x80" "d",
                                                 "e\xFF\x80" "f"};
    std::string separator;
    bool last = false;
    ASSERT_TRUE(guess_field_separator(separator, last, lines));
    EXPECT_EQ(separator, "\xE7\xBF\xBB");
    EXPECT_FALSE(guess_field_separator(separator, last, {"a\x80\x80" "b", "c\x80\x80" "d", "e\xFF\xFE" "f"}));
}

TEST(SeparatorPositionVariance, CountsMissingLinesAndMeasuresSpread) {
    const std::vector<std::string_view> lines = {"a=b", "cc=ddd", "none", "x"};
    std::size_t missing = 0;
    // Offsets are relative to line length: 1 of 3 and 2 of 6 are both a third, so the spread is 0.
    // The other two lines count as missing.
    EXPECT_DOUBLE_EQ(separator_position_variance(lines, "=", false, missing), 0.0);
    EXPECT_EQ(missing, 2u);

    missing = 0;
    // With no line holding the separator there is no offset to measure, and the result is 1.0
    // instead of 0, which would look like a perfect column.
    EXPECT_DOUBLE_EQ(separator_position_variance({"none"}, "=", true, missing), 1.0);
    EXPECT_EQ(missing, 1u);

    // Offsets 1 of 4 and 3 of 4: mean 4/8, spread 2 * 0.25^2.
    missing = 0;
    EXPECT_DOUBLE_EQ(separator_position_variance({"a=bc", "abc="}, "=", false, missing), 0.125);
}

}  // namespace
}  // namespace qelt

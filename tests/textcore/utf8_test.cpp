#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

std::u16string to_wide(std::string_view bytes) {
  std::u16string out;
  utf8_to_wide(out, bytes.data(), bytes.size());
  return out;
}

struct ToWideCase {
  const char* name;
  std::string bytes;
  std::u16string units;
};

TEST(IsValidUtf8, StrictFormsOnly) {
    struct Case {
        const char* name;
        std::string_view text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII longer than a word", "plain ASCII text of some length", true},
        {"two, three and four bytes", "\xC3\xA9 \xE4\xB8\xAD \xEF\xBF\xBD \xF0\x9F\x98\x80", true},
        {"after eight ASCII bytes", "abcdefgh\xE4\xB8\xAD", true},
        {"after 32 ASCII bytes", "0123456789abcdefghijklmnopqrstuv\xE4\xB8\xAD", true},
        {"bad byte inside the first 32", "0123456789abcdef\xFF" "0123456789abcdefghij", false},
        {"bad byte after 32 ASCII bytes", "0123456789abcdefghijklmnopqrstuvwxyz\x80", false},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"lone continuation byte", "a\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five bytes", "\xF8\x88\x80\x80\x80", false},
        {"three bytes cut", "\xE4\xB8", false},
        {"three bytes with a bad second", "\xE4\x41\x80", false},
        {"three bytes with a bad third", "\xE4\xB8\x41", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
}

TEST(Utf8ToWide, ConvertsAndStopsWhereDocumented) {
  const ToWideCase cases[] = {
      {"empty", "", u""},
      {"NUL is an ordinary character", std::string("A\0B", 3), std::u16string(u"A\0B", 3)},
      {"three-byte Han", "\xE4\xB8\xAD", u"\u4E2D"},
      {"four-byte emoji becomes a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"U+EFFFF is the last converted code point", "a\xF3\xAF\xBF\xBF", u"a\xDB7F\xDFFF"},
      {"U+F0000 stops", "ab\xF3\xB0\x80\x80" "cd", u"ab"},
      {"plane 16 stops", "a\xF4\x8F\xBF\xBF" "b", u"a"},
      {"stray continuation byte stops", "ab\x80" "cd", u"ab"},
      {"lead byte cut off by the end stops", "ab\xE4", u"ab"},
      {"sequence broken by an ASCII byte stops", "ab\xE4\xB8" "c", u"ab"},
      {"0xFE stops", "a\xFE" "b", u"a"},
      {"0xFF stops", "a\xFF" "b", u"a"},
      {"overlong C0 80 is NUL", "\xC0\x80", std::u16string(1, u'\0')},
      {"encoded surrogates decode to their units", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
      {"five-byte form stops", "a\xF8\x88\x80\x80\x80" "b", u"a"},
      {"overlong five-byte form stops too", "a\xF8\x80\x80\x80\x81" "b", u"a"},
      {"six-byte form stops", "a\xFC\x84\x80\x80\x80\x80", u"a"},
      {"long ASCII run", "0123456789abcdefghij\xE4\xB8\xAD" "klmnopqrstu", u"0123456789abcdefghij\u4E2Dklmnopqrstu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out;
    EXPECT_EQ(utf8_to_wide(out, c.bytes.data(), c.bytes.size()), c.units.size());
    EXPECT_EQ(out, c.units);
    EXPECT_EQ(utf8_view_to_wide(c.bytes), c.units);
  }
}

TEST(Utf8ToWide, ReplacesPreviousContentAndHandlesNull) {
  std::u16string out = u"previous text";
  EXPECT_EQ(utf8_to_wide(out, "xy", 2), 2u);
  EXPECT_EQ(out, u"xy");
  EXPECT_EQ(utf8_to_wide(out, nullptr, 5), 0u);
  EXPECT_TRUE(out.empty());
}

TEST(Utf8ToWide, ReadsNoByteBeyondTheRange) {
  const std::string bytes = "a\xE4\xB8\xAD";
  // Only the lead byte is inside the range; the continuation bytes after it must not be used.
  EXPECT_EQ(to_wide(std::string_view(bytes.data(), 2)), u"a");
}

struct ToUtf8Case {
  const char* name;
  std::u16string units;
  std::string bytes;
};

TEST(WideToUtf8, ConvertsAndStopsAtLoneSurrogates) {
  const ToUtf8Case cases[] = {
      {"empty", u"", ""},
      {"NUL is kept", std::u16string(u"A\0B", 3), std::string("A\0B", 3)},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"two and three bytes", u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
      {"plane 15 is written", u"\xDB80\xDC00", "\xF3\xB0\x80\x80"},
      {"lone high surrogate", u"\xD800", ""},
      {"lone low surrogate", u"\xDC00", ""},
      {"low surrogate in first position stops", u"a\xDC00" "b", "a"},
      {"high surrogate as the last unit", u"ab\xD83D", "ab"},
      {"high surrogate before a non-surrogate", u"a\xD83D" "b", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wide_to_utf8(c.units), c.bytes);
  }
  EXPECT_EQ(wide_to_utf8(nullptr, 3), "");
}

TEST(WideToUtf8, RoundTripsTextUpToPlane14) {
  const std::string text = "Hello, 世界! \xF0\x9F\x98\x80 \xF3\xAF\xBF\xBF end";
  EXPECT_EQ(wide_to_utf8(utf8_view_to_wide(text)), text);
}

TEST(AppendUtf8, UsesAsManyBytesAsTheValueNeeds) {
  struct Case {
    std::uint32_t code;
    std::string bytes;
  };
  const Case cases[] = {
      {0x0, std::string(1, '\0')},       {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},                {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},           {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},     {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"}, {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}, {0x80000000, ""},
      {0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string out;
    append_utf8(out, c.code);
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(CountUtf8Chars, CountsUpToTheFirstMalformedSequence) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t count;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"mixed", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 4},
      {"five-byte form counts as one", "\xF8\x88\x80\x80\x80", 1},
      {"U+F0000 is counted", "\xF3\xB0\x80\x80" "a", 2},
      {"stray continuation ends the count", "ab\x80" "cd", 2},
      {"cut off at the end", "ab\xE4\xB8", 2},
      {"NUL counts", std::string("a\0b", 3), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_utf8_chars(c.bytes.data(), c.bytes.size()), c.count);
  }
}

TEST(Utf8PrefixUtf16Length, CountsUnitsAndSkipsBrokenBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t units;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"BMP characters", "\xC3\xA9\xE4\xB8\xAD", 2},
      {"pair", "\xF0\x9F\x98\x80", 2},
      {"above U+EFFFF counts nothing", "a\xF3\xB0\x80\x80" "b", 2},
      {"stray bytes count nothing and the walk goes on", "a\x80\xFE\xFF" "b", 2},
      {"broken sequence counts nothing", "\xE4\xB8" "a", 1},
      {"cut off by the count", "a\xE4\xB8", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_prefix_utf16_length(c.bytes.data(), c.bytes.size()), c.units);
  }
  const std::string text = "中文abc";
  EXPECT_EQ(utf8_prefix_utf16_length(text.data(), 3), 1u);
}

TEST(DecodeUtf8Char, DecodesOneCharacterOfATerminatedText) {
  struct Case {
    std::string bytes;
    std::size_t length;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"a", 1, 'a'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE4\xB8\xAD", 3, 0x4E2D},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF8\x88\x80\x80\x80", 5, 0x200000},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", 6, 0x7FFFFFFF},
      {"\xC0\x80", 2, 0},
      {"\xED\xA0\x80", 3, 0xD800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::uint32_t code = 0xFFFFFFFF;
    EXPECT_EQ(decode_utf8_char(c.bytes.c_str(), code), c.length);
    EXPECT_EQ(code, c.code);
  }
  std::uint32_t code = 0;
  for (const char* malformed : {"\x80", "\xFE", "\xFF", "\xE4", "\xE4\xB8" "a"}) {
    SCOPED_TRACE(malformed);
    EXPECT_EQ(decode_utf8_char(malformed, code), 0u);
  }
  EXPECT_EQ(decode_utf8_char(nullptr, code), 0u);
}

TEST(DecodeUtf8Sequence, TellsCutOffFromMalformed) {
  const std::string text = "\xE4\xB8\xAD";
  const auto whole = decode_utf8_sequence(text.data(), 3);
  EXPECT_EQ(whole.length, 3u);
  EXPECT_EQ(whole.code, 0x4E2Du);
  const auto cut = decode_utf8_sequence(text.data(), 2);
  EXPECT_EQ(cut.length, 0u);
  EXPECT_TRUE(cut.cut_off);
  const auto broken = decode_utf8_sequence("\xE4" "a", 2);
  EXPECT_EQ(broken.length, 0u);
  EXPECT_FALSE(broken.cut_off);
}

TEST(ReplacingConversions, KeepTheWholeTextWithReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {"well-formed text is unchanged", "a\xE4\xB8\xAD\xF0\x9F\x98\x80", u"a\u4E2D\xD83D\xDE00"},
      {"stray continuation byte", "ab\x80" "cd", u"ab\uFFFD" "cd"},
      {"one replacement for a broken sequence", "a\xE4\xB8" "b", u"a\uFFFD" "b"},
      {"cut off at the end", "ab\xE4", u"ab\uFFFD"},
      {"plane 15 becomes its pair", "a\xF3\xB0\x80\x80" "b", u"a\xDB80\xDC00" "b"},
      {"five-byte form", "a\xF8\x88\x80\x80\x80" "b", u"a\uFFFD" "b"},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80" "b", u"a\uFFFD" "b"},
      {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
      {"encoded lone surrogates", "a\xED\xA0\xBD" "b\xED\xB8\x80", u"a\uFFFD" "b\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_to_wide_replacing(c.bytes), c.units);
  }
  EXPECT_EQ(wide_to_utf8_replacing(u"a\xDC00" "b\xD800"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(wide_to_utf8_replacing(u"\xDB80\xDC00"), "\xF3\xB0\x80\x80");
}

}  // namespace
}  // namespace qelt

/*
 * Checks the helpers that decide whether a space belongs between two joined texts, and those that
 * skip or trim whitespace. The joiners look at the last character of the left text and the first
 * of the right one; in UTF-8 these are folded before the decision, in UTF-16 they are not. The
 * helpers differ in which characters count as whitespace and in how they treat malformed bytes, so
 * their cases are kept apart.
 */
#include "textcore/spacing.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(NeedsSpaceBetween, AsksForLettersDigitsAndSentenceMarks) {
  struct Case {
    std::uint32_t previous;
    std::uint32_t next;
    bool expected;
  };
  // Sentence marks ask for a space on the left side, not on the right. A zero, an ideograph or a
  // code above 0xFFFF gives none, even for a letter such as 0x10400, and 0xFF0E is not folded
  // here.
  const Case cases[] = {
      {'a', 'b', true},      {'3', 'b', true},       {'.', 'b', true},    {'?', '7', true},
      {'a', 0x4E2D, false},  {0x4E2D, 'a', false},   {'a', '.', false},   {'-', 'a', false},
      {0, 'a', false},       {0x10400, 'a', false},  {'a', 0x10400, false}, {0xFF0E, 'a', false},
  };
  for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.previous << " " << c.next);
      EXPECT_EQ(needs_space_between(c.previous, c.next), c.expected);
  }
}

TEST(SkipSpacesUtf8, StopsAtTheFirstNonSpace) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t start;
    bool found;
    std::size_t position;
  };
  // In the first case the blank and the tab take one byte each and the ideographic space three, so
  // x is at 5. A bad byte counts as found text, but a sequence cut off by the end gives false,
  // with the position left at its start.
  const Case cases[] = {
      {"space, tab, ideographic space", " \t\xE3\x80\x80x", 0, true, 5},
      {"only spaces", "  ", 0, false, 2},
      {"malformed first byte", "\x80" "a", 0, true, 0},
      {"cut-off sequence", " \xE3\x80", 0, false, 1},
      {"start inside the text", "a  b", 1, true, 3},
      {"vertical tab is no space", "\x0B", 0, true, 0},
      {"no-break space", "\xC2\xA0y", 0, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t position = c.start;
    EXPECT_EQ(skip_spaces_utf8(c.text.data(), c.text.size(), position), c.found);
    EXPECT_EQ(position, c.position);
  }
}

TEST(TrailingWhitespace, IsFoundByTheCharacterTable) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;  // without trailing whitespace
    bool has_text;
  };
  // Lengths are in bytes. A broken sequence counts as text, yet blanks after it are still trimmed:
  // a letter, a blank and two broken bytes make 4, and the final blank goes. In these cases
  // has_text is true exactly when the length is above zero.
  const Case cases[] = {
      {"empty", "", 0, false},
      {"blanks and line breaks", "a b \t\r\n", 3, true},
      {"ideographic space", "\xE4\xB8\xAD\xE3\x80\x80", 3, true},
      {"only whitespace", " \xE3\x80\x80\n", 0, false},
      {"a malformed byte counts as text", "a \x80 ", 3, true},
      {"a cut-off sequence at the end counts as text", "a \xE3\x80", 4, true},
      {"a letter after a broken sequence ends the text", "a \xE3\x80" "b", 5, true},
      {"a blank after a broken sequence is whitespace", "a \xE3\x80 ", 4, true},
      {"a broken sequence before trailing blanks counts as text", "a \xE3\x80 \n", 4, true},
      {"trailing blanks after a multi-byte character", "a\xE4\xB8\xAD  ", 4, true},
      {"ASCII after a multi-byte character", "\xE4\xB8\xAD a", 5, true},
      {"whitespace before a malformed last byte", "a \xC3", 3, true},
      {"characters beyond the table are no whitespace", " \xF0\x9F\x98\x80 ", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(length_without_trailing_whitespace(c.text), c.length);
    EXPECT_EQ(has_non_whitespace(c.text), c.has_text);
  }
}

TEST(AppendWithSpace, JoinsUtf8Texts) {
  struct Case {
    std::string left;
    std::string right;
    std::string expected;
  };
  // Folding affects the decision alone; the bytes that are joined stay as they were. A zero or an
  // empty side gives no space, and the explicit length keeps the zero inside the string.
  const Case cases[] = {
      {"Hello,", "world", "Hello, world"},
      {"a", "中", "a中"},
      {"中", "a", "中a"},
      {"a", ",", "a,"},
      {"", "x", "x"},
      {"x", "", "x"},
      {"end\xEF\xBC\x8E", "a", "end\xEF\xBC\x8E a"},  // full-width full stop folds to "."
      {"x\xE2\x80\xBA", "a", "x\xE2\x80\xBA" "a"},     // U+203A is not a colon
      {std::string("x\0", 2), "a", std::string("x\0a", 3)},
      {"3", "b", "3 b"},
      {"a", "\xEF\xBC\xA1", "a \xEF\xBC\xA1"},  // full-width A is a letter
      {"ab\x80", "c", "ab\x80 c"},              // the last well-formed character decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left + "|" + c.right);
    std::string left = c.left;
    append_with_space(left, c.right);
    EXPECT_EQ(left, c.expected);
  }
}

TEST(AppendWithSpace, JoinsWideTextsWithoutFolding) {
  struct Case {
    std::u16string left;
    std::u16string right;
    std::u16string expected;
  };
  // The decision uses the last unit as it stands, so a full-width stop or the second half of a
  // surrogate pair asks for no space.
  const Case cases[] = {
      {u"Hello,", u"world", u"Hello, world"},
      {u"end\uFF0E", u"a", u"end\uFF0Ea"},
      {u"a", u"中", u"a中"},
      {u"", u"x", u"x"},
      {u"x", u"", u"x"},
      {u"a\xD83D\xDE00", u"b", u"a\xD83D\xDE00" "b"},
  };
  for (const auto& c : cases) {
    std::u16string left = c.left;
    append_with_space(left, c.right);
    EXPECT_EQ(left, c.expected);
  }
}

TEST(LastUtf8CharOffset, FindsTheLastWellFormedCharacter) {
  EXPECT_EQ(last_utf8_char_offset("a\xC3\xA9", 3), 1u);
  EXPECT_EQ(last_utf8_char_offset("", 0), 0u);
  // The malformed byte ends the search, so the answer is b at 1, not d at 4.
  EXPECT_EQ(last_utf8_char_offset("ab\x80" "cd", 5), 1u);
  EXPECT_EQ(last_utf8_char_offset("a\xE4\xB8", 3), 0u);
}

TEST(TrimSpaces, StripsAsciiWhitespaceWithoutCopying) {
  const std::string text = "\t\r\n  a b \r\n";
  const auto trimmed = trim_spaces(text);
  EXPECT_EQ(trimmed, "a b");
  // The result points into text: tab, carriage return, line feed and two blanks make 5 skipped
  // bytes. It must not outlive text.
  EXPECT_EQ(trimmed.data(), text.data() + 5);
  EXPECT_TRUE(trim_spaces(" \t\r\n").empty());
  EXPECT_TRUE(trim_spaces("").empty());
  EXPECT_EQ(trim_spaces("\xC2\xA0x"), "\xC2\xA0x");  // no-break space is not one of the bytes
}

TEST(TrimUnicodeSpaces, StripsUnicodeWhitespace) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // A malformed byte keeps the trailing whitespace in place, while blanks before the first text
  // are still removed.
  const Case cases[] = {
      {"mixed whitespace", "  a b\t\xC2\xA0", "a b"},
      {"only spaces", "   ", ""},
      {"ideographic space", "\xE3\x80\x80中\xE3\x80\x80", "中"},
      {"malformed among the leading characters", " \x80 a ", "\x80 a "},
      {"malformed later", " a \x80 ", "a \x80 "},
      {"form feed is not whitespace", "\x0C" "a", "\x0C" "a"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_unicode_spaces_copy(c.text), c.expected);
    EXPECT_EQ(trim_unicode_spaces(c.text), c.expected);
  }
}

}  // namespace
}  // namespace qelt

/*
 * Checks the case mapping functions on tables of inputs, each copied first because the functions
 * rewrite their string in place. The UTF-8 functions also return whether the text changed, so each
 * row holds that flag beside the expected text. The wide functions return nothing and are checked
 * by the string alone.
 */
#include "textcore/case_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  std::string expected;
  bool changed;
};

// Mapping ends at the first malformed byte or at U+F0000, and the rest is kept: "ab\x80" "cd"
// becomes "AB\x80" "cd", which still counts as changed. The overlong C0 80 and U+1F600 do not end
// it, so the letter after them is mapped.
TEST(CaseMapping, UpperCasesUtf8) {
  const Utf8Case cases[] = {
      {"sharp s has no upper form", "straße", "STRAßE", true},
      {"already upper", "ABC", "ABC", false},
      {"dotless i", "\xC4\xB1", "I", true},
      {"Cyrillic and full-width", "жｚ", "ЖＺ", true},
      {"Han is left", "中文", "中文", false},
      {"empty", "", "", false},
      {"an overlong form that does not change keeps its bytes", "\xC0\x80" "a", "\xC0\x80" "A", true},
      {"text after a malformed byte is kept", "ab\x80" "cd", "AB\x80" "cd", true},
      {"text from U+F0000 on is kept", "a\xF3\xB0\x80\x80" "b", "A\xF3\xB0\x80\x80" "b", true},
      {"supplementary characters pass", "a\xF0\x9F\x98\x80" "b", "A\xF0\x9F\x98\x80" "B", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(to_upper_utf8(text), c.changed);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(CaseMapping, LowerCasesUtf8) {
  const Utf8Case cases[] = {
      {"dotted capital I has no lower form", "\xC4\xB0", "\xC4\xB0", false},
      {"capital I lower-cases to the dotted i", "I", "i", true},
      {"Greek", "ΑΒΓ", "αβγ", true},
      {"already lower", "abc", "abc", false},
      {"Georgian pairs", "Ⴀ", "ა", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(to_lower_utf8(text), c.changed);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(CaseMapping, CapitalizesOnlyTheFirstCharacter) {
  const Utf8Case cases[] = {
      {"accented letter", "élan", "Élan", true},
      {"leading space", " élan", " élan", false},
      {"leading digit", "1st", "1st", false},
      {"already capital", "Word", "Word", false},
      {"empty", "", "", false},
      {"malformed start", "\x80" "abc", "\x80" "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(capitalize_first_utf8(text), c.changed);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(CaseMapping, MapsWideStringsUnitByUnit) {
  std::u16string text = u"Straße \xD83D\xDE00 ı";
  to_upper_wide(text);
  EXPECT_EQ(text, u"STRAßE \xD83D\xDE00 I");
  // This starts from the upper-cased text, so the dotless i, by now "I", comes back as a dotted
  // "i".
  to_lower_wide(text);
  EXPECT_EQ(text, u"straße \xD83D\xDE00 i");
  EXPECT_EQ(to_upper_char(u'a'), u'A');
  EXPECT_EQ(to_lower_char(0xFF21), 0xFF41u);
}

}  // namespace
}  // namespace qelt

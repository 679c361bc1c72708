/*
 * Runs the UTF-8 functions over tables of byte sequences and compares the results with values
 * written out by hand. The validity check gets the heaviest treatment: is_well_formed decides the
 * same question from a table of byte ranges, is itself held against hand-written verdicts, and
 * then serves as the reference for random texts. The remaining tests fix where the functions
 * differ on malformed input, since some stop at it, some step over it and some put U+FFFD in its
 * place. Limits differ too: the strict check refuses overlong forms and encoded surrogates that
 * the conversion to UTF-16 decodes. The tests share no state, so they can run in any order.
 */
#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace qelt {
namespace {

// Drops the returned count and hands over the view's own size, so a view that ends inside a longer
// string tests whether the conversion respects that end.
std::u16string to_wide(std::string_view bytes) {
  std::u16string out;
  utf8_to_wide(out, bytes.data(), bytes.size());
  return out;
}

// The bytes are a std::string so that a row can hold a NUL and still know its length. Where a
// letter that is also a hex digit follows an escape, the literal is split, as in "\x80" "cd";
// unsplit, the escape would take in the c and the d.
struct ToWideCase {
  const char* name;
  std::string bytes;
  std::u16string units;
};

// A view can express two kinds of empty text: "" with a pointer to a terminator and
// std::string_view() with a null pointer. A row built from a plain literal ends at its first NUL,
// so a text that contains one needs its length given.
struct ValidityCase {
  const char* name;
  std::string_view text;
  bool valid;
};

// Strict means that a sequence must also be the shortest form of its value, no surrogate and at
// most U+10FFFF. C0 AF has the shape of a two-byte sequence but holds 0x2F, which fits in one
// byte, so it is refused.
TEST(IsValidUtf8, StrictFormsOnly) {
    const ValidityCase cases[] = {
        {"empty", "", true},
        {"no text at all", std::string_view(), true},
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
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
}

// The strict check written plainly from the well-formed byte sequences: a lead byte's range and
// the range of each byte after it.
struct BYTE_RANGE {
  // The zero defaults fill the unused places of shorter rows in the table below. They would match
  // a NUL byte, so a row's ranges may be consulted only up to its length.
  unsigned char low = 0;
  unsigned char high = 0;
};
// The length counts the lead byte as well, and bytes[0] is the range of that lead.
struct WELL_FORMED_SEQUENCE {
  std::size_t length;
  BYTE_RANGE bytes[4];
};
constexpr BYTE_RANGE kContinuation{0x80, 0xBF};
// The lead ranges do not overlap, and the gaps 80 to C1 and F5 to FF belong to no row. The
// narrowed second bytes carry the strict rules: after E0 they start at A0 because E0 9F BF would
// be 0x7FF, which fits in two bytes; after ED they end at 9F, which is U+D7FF, just below the
// surrogates; after F0 they start at 90, the first value that needs four bytes; after F4 they end
// at 8F, which is U+10FFFF.
constexpr WELL_FORMED_SEQUENCE kWellFormedSequences[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, kContinuation}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, kContinuation}},
    {3, {{0xE1, 0xEC}, kContinuation, kContinuation}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, kContinuation}},
    {3, {{0xEE, 0xEF}, kContinuation, kContinuation}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, kContinuation, kContinuation}},
    {4, {{0xF1, 0xF3}, kContinuation, kContinuation, kContinuation}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, kContinuation, kContinuation}},
};

bool in_range(unsigned char byte, BYTE_RANGE range) { return byte >= range.low && byte <= range.high; }

// Takes one whole sequence per turn and gives up at the first that matches no row. For E4 B8 the
// lead selects a row of length 3, two bytes are left, and the answer is false. An empty text never
// enters the loop and is well formed.
bool is_well_formed(std::string_view text) {
  // Plain char may be signed, and then 0xE4 would be a negative number that falls outside the
  // ranges once widened for the comparison.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const WELL_FORMED_SEQUENCE* found = nullptr;
    for (const auto& sequence : kWellFormedSequences) {
      // No break is needed: with disjoint lead ranges at most one row can match.
      if (in_range(bytes[i], sequence.bytes[0])) found = &sequence;
    }
    // Has to come before the loop below, which reads up to found->length bytes from i. The
    // subtraction cannot wrap because the outer loop keeps i below the size.
    if (found == nullptr || text.size() - i < found->length) return false;
    for (std::size_t k = 1; k < found->length; ++k) {
      if (!in_range(bytes[i + k], found->bytes[k])) return false;
    }
    i += found->length;
  }
  return true;
}

// Every form at the edge of what is allowed, with each place of its lead against the 16-byte
// chunks the check reads (and against the end of the text), after ASCII or multi-byte text and
// before nothing, ASCII or multi-byte text.
TEST(IsValidUtf8, EdgeFormsAtEveryPlaceAroundTheChunks) {
  // The valid rows sit on the first and last value of a range, the refused ones just beyond it: E0
  // A0 80 is U+0800, the smallest value for three bytes, while E0 9F BF is 0x7FF written too long.
  const ValidityCase cases[] = {
      {"DEL", "\x7F", true},
      {"NUL", std::string_view("\0", 1), true},
      {"U+0080", "\xC2\x80", true},
      {"U+07FF", "\xDF\xBF", true},
      {"U+0800", "\xE0\xA0\x80", true},
      {"U+0FFF", "\xE0\xBF\xBF", true},
      {"U+1000", "\xE1\x80\x80", true},
      {"U+D7FF", "\xED\x9F\xBF", true},
      {"U+E000", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"U+10000", "\xF0\x90\x80\x80", true},
      {"U+3FFFF", "\xF0\xBF\xBF\xBF", true},
      {"U+40000", "\xF1\x80\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"two-byte then four-byte", "\xC3\xA9\xF0\x9F\x98\x80", true},
      {"overlong NUL", "\xC0\x80", false},
      {"overlong two bytes from C1", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x80\x80", false},
      {"overlong three bytes, highest", "\xE0\x9F\xBF", false},
      {"first surrogate", "\xED\xA0\x80", false},
      {"last surrogate", "\xED\xBF\xBF", false},
      {"overlong four bytes", "\xF0\x80\x80\x80", false},
      {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF", false},
      {"U+110000", "\xF4\x90\x80\x80", false},
      {"lead F5", "\xF5\x80\x80\x80", false},
      {"lead F7", "\xF7\xBF\xBF\xBF", false},
      {"five bytes", "\xF8\x88\x80\x80\x80", false},
      {"six bytes", "\xFC\x84\x80\x80\x80\x80", false},
      {"FE", "\xFE", false},
      {"FF", "\xFF", false},
      {"lone first continuation byte", "\x80", false},
      {"lone last continuation byte", "\xBF", false},
      {"continuation after a whole two-byte form", "\xC3\xA9\x80", false},
      {"continuation after a whole four-byte form", "\xF0\x9F\x98\x80\x80", false},
      {"two bytes cut", "\xC3", false},
      {"three bytes cut after one", "\xE4", false},
      {"three bytes cut after two", "\xE4\xB8", false},
      {"four bytes cut after one", "\xF0", false},
      {"four bytes cut after two", "\xF0\x9F", false},
      {"four bytes cut after three", "\xF0\x9F\x98", false},
      {"two bytes broken by ASCII", "\xC3" "A", false},
      {"three bytes broken by ASCII second", "\xE4" "A\x80", false},
      {"three bytes broken by ASCII third", "\xE4\xB8" "A", false},
      {"four bytes broken by ASCII fourth", "\xF0\x9F\x98" "A", false},
      {"lead after a lead", "\xC3\xC3\xA9", false},
      {"three-byte lead inside a four-byte form", "\xF0\x9F\xE4\xB8\xAD", false},
  };
  const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Thirteen characters of three bytes make 39 bytes, just enough for the longest filler: a length
  // of 40 takes 40 / 3 * 3 = 39 bytes from here and one ASCII byte.
  const std::string han = "中文翻译记忆库的术语和句段";
  // Text of `length` bytes: ASCII, or as many Han characters as fit with ASCII to fill up, the
  // Han characters next to the form (the text before ends in them, the text after starts with
  // them); or, after the form only, ASCII and then six Han characters, so that a whole ASCII chunk
  // can come between a fault and a chunk the check has to look into.
  enum FILLER { ASCII, HAN_NEXT_TO_THE_FORM, ASCII_THEN_HAN };
  // Cuts the Han text at whole characters, so a filler is well formed by itself and the verdict
  // depends on the form alone. A length of 8 gives two Han characters and "ab": "ab中文" before the
  // form, "中文ab" after it. ASCII_THEN_HAN comes out 18 bytes longer than the length asked for.
  const auto filler = [&](FILLER kind, std::size_t length, bool before_the_form) {
    if (kind == ASCII) return ascii.substr(0, length);
    if (kind == ASCII_THEN_HAN) return ascii.substr(0, length) + han.substr(0, 18);
    const std::string characters = han.substr(0, length / 3 * 3);
    const std::string rest = ascii.substr(0, length - characters.size());
    return before_the_form ? rest + characters : characters + rest;
  };
  const char* const filler_names[] = {"ASCII", "Han next to the form", "ASCII, then Han"};
  for (const ValidityCase& c : cases) {
    // Checks the plain check against the hand-written verdicts first, because the random test
    // below takes its answers as the truth.
    EXPECT_EQ(is_well_formed(c.text), c.valid) << c.name;
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
    for (const FILLER kind_before : {ASCII, HAN_NEXT_TO_THE_FORM}) {
      // 41 lengths put the form at each place of the first three chunks.
      for (std::size_t before = 0; before <= 40; ++before) {
        // The explicit std::string keeps the length of the view, so the one-byte NUL form is not
        // lost.
        const std::string head = filler(kind_before, before, true) + std::string(c.text);
        for (const FILLER kind_after : {ASCII, HAN_NEXT_TO_THE_FORM, ASCII_THEN_HAN}) {
          for (std::size_t after = 0; after <= 20; ++after) {
            const std::string text = head + filler(kind_after, after, false);
            // The verdict of the bare form carries over to the padded text. No filler starts with
            // a continuation byte, so a form that was cut off is not completed by what follows,
            // and the text before ends in a whole character, so a stray continuation byte finds no
            // lead to belong to.
            EXPECT_EQ(is_valid_utf8(text), c.valid)
                << c.name << " after " << before << " bytes of " << filler_names[kind_before] << ", before " << after
                << " bytes of " << filler_names[kind_after];
          }
        }
      }
    }
  }
}

// Lead bytes before the text would ask for continuation bytes in it, and continuation bytes after
// it would complete the sequence it cuts off.
TEST(IsValidUtf8, LooksAtNoByteOutsideTheText) {
  // The length starts at 2 because the text opens with a two-byte character, which stands right
  // after the lead bytes placed in front of it.
  for (std::size_t length = 2; length <= 40; ++length) {
    const std::string text = "\xC3\xA9" + std::string(length - 2, 'a');
    const std::string buffer = "\xF0\xE4\xC3" + text + "\xE4\xB8\xAD";
    EXPECT_TRUE(is_valid_utf8(std::string_view(buffer.data() + 3, length))) << length;
    // One byte more takes in E4 and two bytes more take in E4 B8, both cut off by the end of the
    // view. The AD that would complete them lies in the buffer right behind, so a read past the
    // end would turn the answer to true.
    EXPECT_FALSE(is_valid_utf8(std::string_view(buffer.data() + 3, length + 1))) << length;
    EXPECT_FALSE(is_valid_utf8(std::string_view(buffer.data() + 3, length + 2))) << length;
  }
}

// Random texts, mostly well formed, with forms at the edges and faults among them, and every
// prefix of each (which cuts sequences at every place) give what the plain check gives.
TEST(IsValidUtf8, AgreesWithAPlainCheckOnRandomTexts) {
  // The fixed seed lets a failure be repeated with the same standard library; the round number in
  // the message then leads back to the text.
  std::mt19937 random(53);
  // Both bounds are included, hence the "- 1" where an array index or a limit is drawn.
  const auto pick = [&](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
  };
  // Includes values that are not allowed, namely D800, DFFF and those above 10FFFF. append_utf8
  // writes them all the same, which makes them malformed for the strict check.
  const std::uint32_t edges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFD,
                                 0xFFFF, 0x10000, 0x3FFFF, 0x40000, 0xFFFFF, 0x100000, 0x10FFFF, 0x110000, 0x1FFFFF};
  // A value written in `length` bytes, more than it needs when it is small.
  const auto append_in = [](std::string& out, std::uint32_t code, std::size_t length) {
    // Indexed by the length in bytes, so the first two places are mere padding; the lambda is
    // called with 2 to 4.
    static constexpr unsigned char lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // The lead takes the bits above the last 6 * (length - 1), and the loop then writes six bits
    // per byte from the top down. Value 0x2F in two bytes gives C0 | 0 = C0 and 80 | 2F = AF, the
    // overlong form of "/".
    out += static_cast<char>(lead_marks[length] | (code >> (6 * (length - 1))));
    for (std::size_t i = length - 1; i-- > 0;) out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
  };
  // Counts prefixes, not rounds. The empty prefix alone adds one in each of the 3000 rounds, so
  // the bound checked at the end lies well above that.
  std::size_t valid_texts = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::uint32_t faults = pick(0, 3);  // about one text in four has no fault at all
    const std::size_t target = pick(0, 160);
    while (text.size() < target) {
      const std::uint32_t kind = pick(0, 99);
      // The kind is a percentage: 40 in 100 pieces are runs of one ASCII character. They can reach
      // 40 bytes, which is enough to fill whole 16-byte chunks between two multi-byte characters.
      if (kind < 40) {
        text.append(pick(1, 40), static_cast<char>(pick(0x20, 0x7E)));
      } else if (kind < 60) {
        append_utf8(text, pick(0x4E00, 0x9FFF));
      } else if (kind < 70) {
        append_utf8(text, pick(0x80, 0x7FF));
      } else if (kind < 78) {
        append_utf8(text, pick(0x10000, 0x10FFFF));
      } else if (kind < 90) {
        const std::uint32_t code = edges[pick(0, std::size(edges) - 1)];
        // Draws again instead of appending, since a text marked as having no faults must stay well
        // formed. The outer loop still ends, because the other kinds add bytes.
        if (faults == 0 && ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) continue;
        append_utf8(text, code);
      } else if (faults == 0) {
        text += static_cast<char>(pick(0, 0x7F));
      } else if (kind < 95) {
        // A random high byte need not spoil the text, as 80 after a C3 completes a character. For
        // that reason the expected answer is computed for each prefix and not noted down here.
        text += static_cast<char>(pick(0x80, 0xFF));
      } else {
        // An overlong form: a value written with one byte more than it needs.
        const std::uint32_t needed = pick(1, 3);
        // limits[needed] is the first value too large for that many bytes. With needed = 2 the
        // draw goes up to 0x7FF, which in three bytes is E0 9F BF; smaller draws are overlong by
        // even more.
        static constexpr std::uint32_t limits[] = {0, 0x80, 0x800, 0x10000};
        append_in(text, pick(0, limits[needed] - 1), needed + 1);
      }
    }
    for (std::size_t length = 0; length <= text.size(); ++length) {
      const std::string_view prefix(text.data(), length);
      const bool expected = is_well_formed(prefix);
      valid_texts += expected ? 1 : 0;
      // ASSERT ends the test at the first disagreement; with this many prefixes, one mistake could
      // otherwise print thousands of messages.
      ASSERT_EQ(is_valid_utf8(prefix), expected) << "round " << round << ", the first " << length << " bytes of "
                                                  << ::testing::PrintToString(text);
    }
  }
  // The texts reach both answers often, long ones among them.
  EXPECT_GT(valid_texts, 10000u);
}

// Stopping keeps what was converted before the bad sequence, and the result counts UTF-16 units,
// not bytes or characters. A pair is worked out from the value less 0x10000: U+1F600 leaves
// 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. By the same
// sum U+EFFFF gives DB7F DFFF.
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
    // The form that returns a string must stop at the same place as the one that fills an
    // argument.
    EXPECT_EQ(utf8_view_to_wide(c.bytes), c.units);
  }
}

// The target is replaced, not appended to. A null pointer counts as an empty text whatever size
// comes with it, and it too clears the target, so old content cannot be mistaken for a result.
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

// The two directions have different limits: the pair DB80 DC00, which is U+F0000, is written here,
// whereas utf8_to_wide stops at that same character. A high surrogate counts as lone unless a low
// one follows directly.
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

// The last character before " end" is U+EFFFF, the highest that utf8_to_wide converts. One value
// higher would end the conversion there, and the rest of the text would be lost on the way back.
TEST(WideToUtf8, RoundTripsTextUpToPlane14) {
  const std::string text = "Hello, 世界! \xF0\x9F\x98\x80 \xF3\xAF\xBF\xBF end";
  EXPECT_EQ(wide_to_utf8(utf8_view_to_wide(text)), text);
}

// The function writes the old forms of five and six bytes as well and makes no check for
// surrogates or U+10FFFF. Six bytes hold 1 + 5 * 6 = 31 bits, so 0x7FFFFFFF is the largest value,
// and anything from 0x80000000 on adds nothing. The rows pair the last value of one length with
// the first of the next.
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

// Counts characters that utf8_to_wide would stop at, such as U+F0000 and the five-byte form, so
// this count cannot be used to foretell the length of a conversion.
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

// Here malformed bytes do not end the walk: after E4 B8 the "a" still counts, giving 1. Characters
// above U+EFFFF are stepped over whole and add nothing, although they would take two units in
// UTF-16.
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
  // Three bytes cover just the first Han character, so the text behind the given count adds
  // nothing.
  EXPECT_EQ(utf8_prefix_utf16_length(text.data(), 3), 1u);
}

// The function gets no length and depends on the terminating NUL, which is no continuation byte
// and so breaks a sequence that the end of the text cuts off. A length of 0 reports failure.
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
    // Starts from a value that no row expects, so the rows whose code is 0 prove that the code was
    // really written.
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

// Both failures return length 0, and cut_off tells them apart: E4 B8 could still become a
// character if more bytes came, while E4 followed by "a" cannot.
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

// A malformed sequence yields one U+FFFD, however many bytes it has: both E4 B8 before "b" and the
// whole five-byte form become one. Two encoded surrogates in a row join into a pair, but one
// without its partner is replaced. Unlike utf8_to_wide, this conversion lets plane 15 through.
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
  // In the other direction a lone surrogate becomes EF BF BD, which is U+FFFD in UTF-8, and the
  // text after it is kept.
  EXPECT_EQ(wide_to_utf8_replacing(u"a\xDC00" "b\xD800"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(wide_to_utf8_replacing(u"\xDB80\xDC00"), "\xF3\xB0\x80\x80");
}

}  // namespace
}  // namespace qelt

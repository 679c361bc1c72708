#pragma once

#include <cstddef>
#include <cstdint>

namespace qelt {

// Process-wide lookup tables for classifying, folding and case-mapping text. They are generated
// from the Unicode 9.0 data when the program is built, so they are complete before any code runs
// and are read from every thread without locks. Index with a UTF-16 unit (below 0x10000), or, for
// `script_table`, with a code point below `SCRIPT_TABLE_SIZE`; callers check the range first.

inline constexpr std::size_t UNIT_TABLE_SIZE = 0x10000;
inline constexpr std::size_t SCRIPT_TABLE_SIZE = 0x30000;

// Bits of `char_flags`.
inline constexpr std::uint32_t CHAR_CONTROL = 0x00000001;
inline constexpr std::uint32_t CHAR_SPACE = 0x00000002;
inline constexpr std::uint32_t CHAR_PUNCT = 0x00000004;
inline constexpr std::uint32_t CHAR_QUOTE = 0x00000008;
inline constexpr std::uint32_t CHAR_SYMBOL = 0x00000010;
inline constexpr std::uint32_t CHAR_CURRENCY = 0x00000020;
inline constexpr std::uint32_t CHAR_DIGIT = 0x00000040;
inline constexpr std::uint32_t CHAR_HYPHEN = 0x00000080;
inline constexpr std::uint32_t CHAR_UNIT = 0x00000100;
inline constexpr std::uint32_t CHAR_SYMBOL_MARK = 0x00000200;
inline constexpr std::uint32_t CHAR_PHONETIC = 0x00000400;
inline constexpr std::uint32_t CHAR_NUMBER_FORM = 0x00000800;
inline constexpr std::uint32_t CHAR_MATH = 0x00001000;
inline constexpr std::uint32_t CHAR_FRACTION = 0x00002000;
inline constexpr std::uint32_t CHAR_UPPER = 0x00010000;
inline constexpr std::uint32_t CHAR_LOWER = 0x00020000;
inline constexpr std::uint32_t CHAR_OPEN = 0x00040000;
inline constexpr std::uint32_t CHAR_CLOSE = 0x00080000;
inline constexpr std::uint32_t CHAR_ENCLOSED = 0x00100000;
inline constexpr std::uint32_t CHAR_SUPERSCRIPT = 0x00200000;
inline constexpr std::uint32_t CHAR_SUBSCRIPT = 0x00400000;
inline constexpr std::uint32_t CHAR_NO_BREAK = 0x00800000;
inline constexpr std::uint32_t CHAR_DIACRITIC = 0x01000000;
inline constexpr std::uint32_t CHAR_SURROGATE = 0x02000000;
// Letters of the scripts that separate words with spaces (Arabic, Cyrillic, Greek, Hangul, Hebrew, Latin).
inline constexpr std::uint32_t CHAR_SPACED_LETTER = 0x04000000;

// Values of `word_class_table`: how word counting treats a unit.
using WORD_CLASS = std::uint8_t;
inline constexpr WORD_CLASS WORD_CLASS_NONE = 0;         // breaks runs, counts as a character
inline constexpr WORD_CLASS WORD_CLASS_RUN = 1;          // runs of these make one word
inline constexpr WORD_CLASS WORD_CLASS_SINGLE = 2;       // a word by itself (ideographs, kana, syllables)
inline constexpr WORD_CLASS WORD_CLASS_DASH = 3;
inline constexpr WORD_CLASS WORD_CLASS_HIGH_SURROGATE = 32;
inline constexpr WORD_CLASS WORD_CLASS_LOW_SURROGATE = 33;
inline constexpr WORD_CLASS WORD_CLASS_SPACE = 128;

// Unicode 9.0 scripts, numbered by their long names in sorted order; 0 is Unknown (unassigned,
// private use, surrogates, noncharacters and everything added after 9.0).
using SCRIPT_ID = std::uint8_t;
inline constexpr SCRIPT_ID SCRIPT_UNKNOWN = 0;
inline constexpr SCRIPT_ID SCRIPT_ARABIC = 4;
inline constexpr SCRIPT_ID SCRIPT_ARMENIAN = 5;
inline constexpr SCRIPT_ID SCRIPT_COMMON = 24;
inline constexpr SCRIPT_ID SCRIPT_CYRILLIC = 28;
inline constexpr SCRIPT_ID SCRIPT_DEVANAGARI = 30;
inline constexpr SCRIPT_ID SCRIPT_GEORGIAN = 35;
inline constexpr SCRIPT_ID SCRIPT_GREEK = 39;
inline constexpr SCRIPT_ID SCRIPT_HAN = 42;
inline constexpr SCRIPT_ID SCRIPT_HANGUL = 43;
inline constexpr SCRIPT_ID SCRIPT_HEBREW = 46;
inline constexpr SCRIPT_ID SCRIPT_HIRAGANA = 47;
inline constexpr SCRIPT_ID SCRIPT_INHERITED = 49;
inline constexpr SCRIPT_ID SCRIPT_KATAKANA = 55;
inline constexpr SCRIPT_ID SCRIPT_LATIN = 62;
inline constexpr SCRIPT_ID SCRIPT_THAI = 130;
inline constexpr SCRIPT_ID SCRIPT_TIBETAN = 131;
inline constexpr SCRIPT_ID SCRIPT_COUNT = 138;

// Upper- and lower-case form of each unit; units without a case form map to themselves.
extern const std::uint16_t upper_case_table[UNIT_TABLE_SIZE];
extern const std::uint16_t lower_case_table[UNIT_TABLE_SIZE];
// The CHAR_* bits of each unit.
extern const std::uint32_t char_flags[UNIT_TABLE_SIZE];
extern const WORD_CLASS word_class_table[UNIT_TABLE_SIZE];
// Script of each code point below U+30000.
extern const SCRIPT_ID script_table[SCRIPT_TABLE_SIZE];
// Full-width and small forms to ASCII, no-break and ideographic space to space; case is kept.
extern const std::uint32_t folding_table[UNIT_TABLE_SIZE];

}  // namespace qelt
